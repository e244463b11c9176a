#pragma once
// The application's client of one holder session seen as a structured agent lane: it attaches as a
// viewer (the session's unix socket on this machine; `ssh` or the remote-session server for another
// machine), folds the session's events into a LaneStream, keeps the last refusal and the role the far
// side granted, and sends the holder's JSON ops. Everything public is used on the main thread, and
// `onChange` is called there.
//
// Letting go of the lane ends its connection: the socket is shut down (or `ssh` terminated), which
// ends the read loop, and the loop's end closes the descriptor. Writes after that are dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/agents/LobbyRole.h"
#include "VornCore/agents/RemoteLobbyRules.h"
#include "Vorn/agents/RemotePort.h"
#include "VornCore/agents/RemoteViewer.h"
#include "VornCore/transcripts/LaneStream.h"

namespace vorn {

class SerialQueue;

class LaneLink : public std::enable_shared_from_this<LaneLink> {
public:
    using Transport = RemoteLobbyRules::Transport;

    static std::shared_ptr<LaneLink> make(std::string id, std::optional<std::string> remoteHost = std::nullopt);
    ~LaneLink();
    LaneLink(const LaneLink&) = delete;
    LaneLink& operator=(const LaneLink&) = delete;

    // A local lane: false when the socket cannot be connected. A remote lane: true at once; failures
    // arrive later in `connectError`.
    bool connect();
    // Sends a prompt (unless it is blank) and echoes it into the stream.
    void say(const std::string& text);
    void answer(const std::string& requestID, const std::string& text);
    // Any op of the holder's op set, as one 'j' frame.
    void send(const nlohmann::json& op);

    // Opens a local lane, lets `body` send on it, and keeps it 1.5 s before letting it go.
    static bool oneShot(const std::string& id, const std::function<void(LaneLink&)>& body);
    // The record of a local session, when it is a JSON object.
    static std::optional<nlohmann::json> record(const std::string& id);
    // The local session is an agent lane (its record's `lane` is "agent").
    static bool isLane(const std::string& id);
    // <home>/Library/Application Support/Vorn/sessions (the holder's VORN_SESSIONS_DIR is not read).
    static std::string sessionsFolder();
    // Every "<id>.json" of that folder that is a JSON object, as (id, record), in listing order.
    static std::vector<std::pair<std::string, nlohmann::json>> records();

    const std::string id;
    LaneStream stream;
    std::optional<std::string> lastRefusal;
    std::function<void()> onChange;
    const std::optional<std::string> remoteHost;
    std::optional<LobbyRole> role;
    Transport remoteTransport = Transport::ssh;
    // The far server's port for a direct TCP lane (tests run servers on other ports).
    uint16_t remotePort = remoteServerPort();
    bool connected = false;
    // The connection ended after it was open (the holder went or closed the lane).
    bool closed = false;
    std::optional<std::string> connectError;

private:
    struct Connection;
    LaneLink(std::string id, std::optional<std::string> remoteHost);
    void connectSSH();
    void connectTCP();
    // Runs the blocking read loop over `readFd` on the calling (read queue) thread.
    static void readLoop(std::weak_ptr<LaneLink> lane, std::shared_ptr<Connection> connection, int readFd,
                         std::string id, std::optional<std::string> host);
    static void fail(std::weak_ptr<LaneLink> lane, const std::string& id, const std::string& text);
    void changed();

    std::shared_ptr<Connection> connection_;
    std::unique_ptr<SerialQueue> readQ_;
    std::unique_ptr<SerialQueue> writeQ_;
};

}  // namespace vorn
