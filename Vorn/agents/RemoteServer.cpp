/*
 * Serves this machine's sessions to peers that belong to the same Tailscale user. start learns the
 * address and the owner's login before it listens; accept then moves each connection to a
 * background task, where admit checks the peer and reads one line, and handle picks the answer.
 * The socket is handed along that path and closed once at its end: by reply after a JSON line, or
 * by the last of the two relay tasks that attach starts. mutex_ guards the listener, address,
 * owner and log times, and is not held while the Tailscale command runs.
 */
#include "Vorn/agents/RemoteServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Platform/core/Background.h"
#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/StreamSocket.h"
#include "Platform/net/TcpListener.h"
#include "Platform/system/HostInfo.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/TermZera.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

using nlohmann::json;

namespace {

const char* const kNoAddress = "no Tailscale IPv4 address (is Tailscale up?)";

// Puts the granted role in front of the peer's name, after taking each "viewer:" out of that name,
// so the leading role is the one chosen here. The search starts over after each cut because a cut
// can join a new tag: "viewviewer:er:" becomes "viewer:", which the next round removes.
std::string helloActor(LobbyRole role, const RemoteViewer::Peer& peer) {
    std::string actor = peer.actor();
    const std::string tag = "viewer:";
    for (auto at = actor.find(tag); at != std::string::npos; at = actor.find(tag)) actor.erase(at, tag.size());
    return std::string(LobbyRoles::name(role)) + ":" + actor;
}

bool sendBytes(int fd, const Bytes& bytes) {
    return StreamSocket::sendAll(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The two directions of one attached peer. The pump (holder to peer) closes the holder socket, once;
// the drain (peer to holder) writes to it and shuts it down only while it is open. The last of the two
// to end closes the peer's socket.
struct Relay {
    // The drain holds this while it writes to the holder, so the pump cannot close that descriptor
    // in mid-write. Once closed, its number may be reused by another file, and a late write would
    // land there.
    std::mutex mutex;
    int holder = -1;
    int peer = -1;
    bool holderClosed = false;
    int running = 2;

    void done() {
        std::lock_guard lock(mutex);
        if (--running == 0) ::close(peer);
    }
};

}  // namespace

// Held in a shared_ptr although it is a singleton, because start and accept need weak_from_this
// and shared_from_this.
RemoteServer& RemoteServer::shared() {
    static std::shared_ptr<RemoteServer> server = make();
    return *server;
}

std::shared_ptr<RemoteServer> RemoteServer::make(std::optional<std::string> bindAddress, uint16_t port) {
    return std::shared_ptr<RemoteServer>(new RemoteServer(std::move(bindAddress), port));
}

RemoteServer::RemoteServer(std::optional<std::string> bindAddress, uint16_t port)
    : bindAddress_(std::move(bindAddress)), requestedPort_(port) {}

RemoteServer::~RemoteServer() {
    if (listener_) listener_->cancel();
}

bool RemoteServer::running() const {
    std::lock_guard lock(mutex_);
    return listener_ != nullptr;
}

uint16_t RemoteServer::port() const {
    std::lock_guard lock(mutex_);
    return listener_ ? listener_->port() : requestedPort_;
}

std::optional<std::string> RemoteServer::ip() const {
    std::lock_guard lock(mutex_);
    return ip_;
}

std::optional<std::string> RemoteServer::owner() const {
    std::lock_guard lock(mutex_);
    return owner_;
}

bool RemoteServer::servesByDefault() { return UserDefaults::standard().boolValue("remote.serve").value_or(true); }

std::optional<std::string> RemoteServer::tailscale() {
    if (const char* over = std::getenv("VORN_TAILSCALE"); over && *over) return std::string(over);
    for (const char* candidate : {"/usr/bin/tailscale", "/usr/local/bin/tailscale"})
        if (::access(candidate, X_OK) == 0) return std::string(candidate);
    return std::nullopt;
}

// A missing program, a timeout and a failing exit all come back as nullopt; callers cannot tell
// them apart.
std::optional<std::string> RemoteServer::runTailscale(const std::vector<std::string>& arguments, double timeoutSeconds) {
    auto program = tailscale();
    if (!program) return std::nullopt;
    ProcessSpec spec;
    spec.argv = {*program};
    spec.argv.insert(spec.argv.end(), arguments.begin(), arguments.end());
    spec.timeoutSeconds = timeoutSeconds;
    spec.outputLimit = 1u << 20;
    auto result = ChildProcess::runSync(spec);
    if (!result.succeeded()) return std::nullopt;
    return result.standardOutput;
}

// Calling this while already listening succeeds and changes nothing. The lock is let go before the
// two Tailscale runs, which may take up to 5 s each, so the getters do not wait for them.
RemoteServer::Started RemoteServer::start() {
    {
        std::lock_guard lock(mutex_);
        if (listener_) return {true, "serving on " + ip_.value_or("?") + ":" + std::to_string(RemoteViewer::port)};
    }
    auto addresses = runTailscale({"ip", "-4"});
    if (!addresses) return {false, kNoAddress};
    std::string address;
    const std::string text = UnicodeText::sanitized(*addresses);
    // Takes the first line that is not empty as the address.
    for (auto line : UnicodeText::split(text, '\n', false)) {
        if (line.empty()) continue;
        address = std::string(line);
        break;
    }
    if (address.rfind("100.", 0) != 0) return {false, kNoAddress};
    auto whois = runTailscale({"whois", "--json", address});
    auto me = whois ? RemoteViewer::peer(*whois) : std::nullopt;
    if (!me) return {false, "tailscale whois could not name this machine's owner"};
    auto listener = TcpListener::listen(bindAddress_.value_or(address), requestedPort_);
    if (!listener) return {false, "listen failed: " + listener.error()};
    // The server owns the listener, so a strong pointer in the handler would keep both alive for
    // ever. If the server is gone, the handler still has to close the socket it was given.
    std::weak_ptr<RemoteServer> weak = weak_from_this();
    (*listener)->start([weak](int fd) {
        if (auto self = weak.lock()) self->accept(fd);
        else ::close(fd);
    });
    {
        // Until owner_ is first set, admit finds no owner and refuses the connection.
        std::lock_guard lock(mutex_);
        listener_ = std::move(*listener);
        ip_ = address;
        owner_ = me->login;
    }
    Log::info("remote: listener ready");
    std::string message = "serving on " + address + ":" + std::to_string(RemoteViewer::port) + " for " + me->login;
    Log::info("remote: " + message);
    return {true, message};
}

void RemoteServer::stop() {
    std::unique_ptr<TcpListener> old;
    {
        // Takes the listener out under the lock and cancels it outside, so the getters are not
        // held up. owner_ stays set, which lets admissions already under way finish their check.
        std::lock_guard lock(mutex_);
        old = std::move(listener_);
    }
    if (old) old->cancel();
    Log::info("remote: stopped");
}

void RemoteServer::accept(int fd) {
    // One slow whois must not hold up every other peer, and a flood must not start unbounded work.
    if (admitting_.fetch_add(1) >= kMaxAdmissions) {
        admitting_.fetch_sub(1);
        Log::warn("remote: too many connections waiting for admission — closed one");
        ::close(fd);
        return;
    }
    // The strong pointer keeps the server alive until admission ends. The slot is freed when admit
    // returns; an attached peer does not hold it, since its relay runs in tasks of its own.
    Background::run("vorn.remote", [self = shared_from_this(), fd] {
        self->admit(fd);
        self->admitting_.fetch_sub(1);
    });
}

void RemoteServer::admit(int fd) {
    std::string address = StreamSocket::peerAddress(fd);
    if (address.empty()) {
        ::close(fd);
        return;
    }
    auto whois = runTailscale({"whois", "--json", address});
    auto peer = whois ? RemoteViewer::peer(*whois) : std::nullopt;
    auto known = owner();
    // Refuses unless all three hold: whois named the peer, the owner is known, and the two match.
    // A failed or timed-out whois is therefore a refusal.
    if (!peer || !known || !RemoteViewer::allowed(*peer, *known)) {
        Log::warn("remote: refused " + address + " — not " + known.value_or("the owner") + " by tailscale whois");
        reply(fd, {{"error", "not allowed"}});
        return;
    }
    // The request is one read of at most 4096 bytes; it is never put together from several.
    std::optional<std::string> line;
    std::string buffer(4096, '\0');
    ssize_t n = StreamSocket::receive(fd, buffer.data(), buffer.size(), kRequestTimeout);
    if (n > 0) {
        std::string_view got(buffer.data(), static_cast<size_t>(n));
        // Without a newline in that one read, line stays empty and handle answers "bad request".
        // Bytes after the newline are dropped, so a client must wait for the grant before it sends
        // terminal data.
        if (auto nl = got.find('\n'); nl != std::string_view::npos) line = UnicodeText::sanitized(got.substr(0, nl));
    }
    handle(fd, line, *peer, LobbyRole::owner);
}

void RemoteServer::handle(int fd, const std::optional<std::string>& line, const RemoteViewer::Peer& peer,
                          LobbyRole role) {
    auto request = line ? RemoteViewer::request(*line) : std::nullopt;
    if (!request) {
        reply(fd, {{"error", "bad request — {\"op\":\"list\"} or {\"op\":\"attach\",\"id\":\"<8 hex>\"}"}});
        return;
    }
    // From here attach owns the socket.
    if (request->kind == RemoteViewer::Request::Kind::attach) return attach(fd, request->id, peer, role);
    const std::string actor = peer.actor();
    double now = RunLoop::main().now();
    bool log = false;
    {
        // Several admissions can list at once, so the log times need the lock. An actor seen at 0
        // s is not logged again at 600 s, but is at 601 s.
        std::lock_guard lock(mutex_);
        auto it = listLogged_.find(actor);
        if (it == listLogged_.end() || now - it->second > 600) {
            listLogged_[actor] = now;
            log = true;
        }
    }
    if (log) Log::info("remote: " + actor + " listed sessions (logged once per 10 min)");
    std::string machine = HostInfo::computerName();
    reply(fd, {{"machine", machine.empty() ? "?" : machine}, {"sessions", sessions()}});
}

// Lists just the records whose holder process is alive; a record left behind by a dead holder, or
// one without a whole-number pid, is passed over.
json RemoteServer::sessions() const {
    json out = json::array();
    for (const auto& [id, record] : LaneLink::records()) {
        auto holder = record.find("holder_pid");
        if (holder == record.end() || !holder->is_number_integer() || !Pid::alive(holder->get<int64_t>())) continue;
        out.push_back(RemoteViewer::summary(record));
    }
    return out;
}

void RemoteServer::attach(int fd, const std::string& id, const RemoteViewer::Peer& peer, LobbyRole role) {
    // The holder is reached before anything is sent to the peer, so a missing session can still be
    // answered with a plain JSON line instead of a frame.
    auto holder = StreamSocket::connectUnix(LaneLink::sessionsFolder() + "/" + id + ".sock");
    if (!holder) {
        reply(fd, {{"error", "no session " + id}});
        return;
    }
    const std::string actor = helloActor(role, peer);
    json hello = {{"op", "hello"}, {"mode", std::string(LobbyRoles::holderMode(role))}, {"actor", actor}};
    if (role != LobbyRole::viewer) hello["role"] = "driver";
    // Whole writes or none: a cut frame would leave the holder reading the stream out of step.
    if (!sendBytes(*holder, TermZera::json(hello)) ||
        !sendBytes(fd, TermZera::json({{"op", "granted"}, {"role", std::string(LobbyRoles::name(role))}, {"actor", actor}}))) {
        ::close(*holder);
        ::close(fd);
        return;
    }
    Log::info("remote: " + actor + " attached to " + id + " as " + std::string(LobbyRoles::name(role)) +
              (role == LobbyRole::viewer ? " (read-only)" : " (can type)"));
    // Both tasks share ownership, so the state lasts until the slower one ends.
    auto relay = std::make_shared<Relay>();
    relay->holder = *holder;
    relay->peer = fd;
    Background::run("vorn.remote.pump", [relay] {
        std::vector<char> buffer(65536, 0);
        for (;;) {
            // No time limit is passed here: a quiet session stays attached.
            ssize_t n = StreamSocket::receive(relay->holder, buffer.data(), buffer.size());
            if (n <= 0 || !StreamSocket::sendAll(relay->peer, buffer.data(), static_cast<size_t>(n))) break;
        }
        {
            std::lock_guard lock(relay->mutex);
            ::close(relay->holder);
            relay->holderClosed = true;
            // Wakes the drain, which may be blocked reading from the peer. The descriptor itself
            // must stay open until done has counted both tasks, since the drain still uses it.
            StreamSocket::shutdownBoth(relay->peer);
        }
        relay->done();
    });
    Background::run("vorn.remote.drain", [relay, role, actor, id] {
        std::vector<char> buffer(65536, 0);
        for (;;) {
            ssize_t n = StreamSocket::receive(relay->peer, buffer.data(), buffer.size());
            if (n <= 0) break;
            // A viewer's bytes are read and thrown away; reading goes on so that its disconnect is
            // noticed.
            if (role == LobbyRole::viewer) continue;
            std::lock_guard lock(relay->mutex);
            if (relay->holderClosed) break;
            if (!StreamSocket::sendAll(relay->holder, buffer.data(), static_cast<size_t>(n))) break;
        }
        {
            std::lock_guard lock(relay->mutex);
            // Shuts down without closing: this ends the pump's blocked read, and the pump then
            // closes the descriptor.
            if (!relay->holderClosed) StreamSocket::shutdownBoth(relay->holder);
        }
        Log::info("remote: " + actor + " left " + id);
        relay->done();
    });
}

// Sends one line and always closes fd, so callers must not use it afterwards.
void RemoteServer::reply(int fd, const json& object) {
    // Invalid UTF-8 is replaced, since dump would otherwise throw on it. JSON escapes newlines
    // inside strings, so the one added here is the line's sole end mark.
    std::string text = object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    StreamSocket::sendAll(fd, text);
    // A request the server did not read (a refused peer's line) would turn the close into a reset
    // that can overtake the reply: end the sending side first and take what the peer still sends.
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    // Takes at most 64 reads of 4096 bytes, 262144 in all, so a peer that keeps sending cannot
    // hold the task for ever.
    for (int reads = 0; reads < 64 && StreamSocket::receive(fd, sink, sizeof sink, 1) > 0; ++reads) {
    }
    ::close(fd);
}

}  // namespace vorn
