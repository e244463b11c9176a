#pragma once
// The holder sessions on the user's other machines (the hosts of "remote.hosts"): each poll lists every
// host over `ssh`, falling back to the host's remote-session server over TCP, and keeps the rows, the
// transport that worked and the last failure per host. Used on the main loop; `onChange` is called
// there when a host's rows change. Every run on another machine is bounded in time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Vorn/agents/RemotePort.h"
#include "VornCore/Result.h"
#include "VornCore/agents/RemoteLobbyRules.h"
#include "VornCore/agents/RemoteViewer.h"

namespace vorn {

class RemoteLobby : public std::enable_shared_from_this<RemoteLobby> {
public:
    using Listed = RemoteLobbyRules::Listed;
    using Transport = RemoteLobbyRules::Transport;
    using Rows = Result<std::vector<Listed>, std::string>;

    static std::shared_ptr<RemoteLobby> make();

    // The rows of every host of "remote.hosts", in that order.
    std::vector<Listed> all() const;
    void poll();

    // Bounds of the runs on other machines.
    static inline double sshListTimeout = 20;
    static inline double tcpListTimeout = 4;

    static void listViaSSH(const std::string& host, std::function<void(Rows)> done);
    static void list(const std::string& host, double timeoutSeconds, std::function<void(Rows)> done,
                     uint16_t port = RemoteViewer::port);
    // One bounded ssh run of `command` on `host`: its standard output, or the failure text.
    static void ssh(const std::string& host, const std::string& command,
                    std::function<void(Result<std::string, std::string>)> done, double timeoutSeconds = 20);
    // Parses a list answer and keeps its counts for parseCounts.
    static Rows parse(std::string_view bytes, const std::string& host, const RemoteLobbyRules::StatusMap& status);
    static std::string parseCounts(const std::string& host);
    static void transcript(const std::string& host, int64_t pid, uint64_t maxBytes,
                           std::function<void(Result<RemoteLobbyRules::Transcript, std::string>)> done);
    static void closeMasters();
    // The names of "remote.hosts" that may be polled; each other name is warned about once.
    std::vector<std::string> hosts();

    std::map<std::string, std::vector<Listed>> byHost;
    std::map<std::string, Transport> transport;
    std::map<std::string, std::string> errors;
    std::function<void()> onChange;
    std::set<std::string> inFlight;
    int polls = 0;
    // The port of the hosts' remote-session servers (tests run them on other ports).
    uint16_t serverPort = remoteServerPort();

private:
    RemoteLobby() = default;
    void apply(const std::string& host, Rows result, Transport via);
    std::set<std::string> warnedHosts_;
};

}  // namespace vorn
