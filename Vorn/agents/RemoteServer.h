#pragma once
// Lets the user's other machines on the same tailnet see this machine's holder sessions and attach to
// one without ssh. It listens on port 7475 of this machine's Tailscale IPv4 address only and admits a
// connection only when `tailscale whois` names the peer's user as this machine's owner. Each admitted
// connection sends one request line: `list` is answered with the live sessions, `attach` joins the
// connection to one session's socket (saying hello to the holder on the peer's behalf) and relays
// bytes both ways until either side ends.
//
// Every run of the Tailscale command is bounded; admissions run side by side up to a small cap, and
// connections beyond it are closed at once.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/agents/LobbyRole.h"
#include "VornCore/agents/RemoteViewer.h"

namespace vorn {

class TcpListener;

class RemoteServer : public std::enable_shared_from_this<RemoteServer> {
public:
    struct Started {
        bool ok = false;
        std::string message;
    };

    static RemoteServer& shared();
    // A server that binds `bindAddress` instead of the Tailscale address it finds (tests: 127.0.0.1),
    // on `port` (0: any free port).
    static std::shared_ptr<RemoteServer> make(std::optional<std::string> bindAddress = std::nullopt,
                                              uint16_t port = RemoteViewer::port);
    ~RemoteServer();

    Started start();
    // Stops listening; accepted connections and running relays go on.
    void stop();
    bool running() const;
    // The port listened on while running.
    uint16_t port() const;
    std::optional<std::string> ip() const;
    std::optional<std::string> owner() const;

    // The user default "remote.serve" when it is a boolean, else true.
    static bool servesByDefault();
    // VORN_TAILSCALE, else the first executable of /usr/bin/tailscale and /usr/local/bin/tailscale.
    static std::optional<std::string> tailscale();
    // The command's standard output when it exits 0 within `timeoutSeconds`.
    static std::optional<std::string> runTailscale(const std::vector<std::string>& arguments,
                                                   double timeoutSeconds = kTailscaleTimeout);

    static constexpr double kTailscaleTimeout = 5;
    static constexpr double kRequestTimeout = 10;
    static constexpr int kMaxAdmissions = 8;

private:
    RemoteServer(std::optional<std::string> bindAddress, uint16_t port);
    void accept(int fd);
    void admit(int fd);
    void handle(int fd, const std::optional<std::string>& line, const RemoteViewer::Peer& peer, LobbyRole role);
    nlohmann::json sessions() const;
    void attach(int fd, const std::string& id, const RemoteViewer::Peer& peer, LobbyRole role);
    static void reply(int fd, const nlohmann::json& object);

    const std::optional<std::string> bindAddress_;
    const uint16_t requestedPort_;
    mutable std::mutex mutex_;
    std::unique_ptr<TcpListener> listener_;
    std::optional<std::string> ip_;
    std::optional<std::string> owner_;
    std::map<std::string, double> listLogged_;
    std::atomic<int> admitting_{0};
};

}  // namespace vorn
