/*
 * Carries one session's frames between its holder and the main thread, over a Unix socket, TCP or
 * an ssh child. connect picks the transport and puts readLoop on the read queue, where bytes are
 * decoded and the results posted to the main thread; send encodes an op and leaves the writing to
 * the write queue. Both queues share the Connection, whose mutex guards its state, and background
 * work holds the lane itself weakly. The static functions that read session records need no
 * connection.
 */
#include "Vorn/agents/LaneLink.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/core/LiveChild.h"
#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/net/StreamSocket.h"
#include "Platform/system/HostInfo.h"
#include "Vorn/agents/SshCommand.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/LaneReplies.h"
#include "VornCore/agents/SessionIds.h"
#include "VornCore/agents/TermZera.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

using nlohmann::json;

// One connection of a lane: the socket (or the `ssh` child whose pipes carry the session). The read
// loop closes the socket when it ends, and never while a write is under way, so a write can never
// reach a descriptor number that was closed and given to another file.
struct LaneLink::Connection {
    // Guards the fields below; idle is signalled under it when a write ends.
    std::mutex mutex;
    std::condition_variable idle;
    // Stays -1 on an ssh lane, and on a TCP lane until the attach line has gone out.
    int fd = -1;
    std::shared_ptr<LiveChild> child;
    bool closed = false;
    int writers = 0;

    // Takes its target under the lock but sends outside it, so a slow peer does not block release.
    // The writers count covers that gap: finish waits for it to reach 0 before closing the
    // descriptor.
    bool write(const Bytes& bytes) {
        std::shared_ptr<LiveChild> c;
        int target;
        {
            std::lock_guard lock(mutex);
            if (closed || (fd < 0 && !child)) return false;
            ++writers;
            // A reference of its own keeps the child alive during the unlocked write.
            c = child;
            target = fd;
        }
        std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        bool ok = c ? c->write(view) : StreamSocket::sendAll(target, view);
        std::lock_guard lock(mutex);
        --writers;
        // A frame cut short would leave the holder reading the rest of the stream out of step:
        // the connection ends instead.
        if (!ok) shutDownLocked();
        idle.notify_all();
        return ok;
    }
    // The caller holds the mutex. The socket is shut down, not closed: that wakes a blocked
    // receive while the descriptor number stays reserved until finish.
    void shutDownLocked() {
        closed = true;
        if (fd >= 0) StreamSocket::shutdownBoth(fd);
        if (child) child->terminate();
    }
    void release() {
        std::lock_guard lock(mutex);
        shutDownLocked();
    }
    // The read loop's end.
    void finish() {
        std::unique_lock lock(mutex);
        // Set before the wait, so no new writer can start. The wait lets go of the mutex, which
        // running writers need to count themselves out.
        closed = true;
        idle.wait(lock, [this] { return writers == 0; });
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

namespace {

RunLoop::Poster mainPoster() { return RunLoop::main().poster(); }

}  // namespace

// Lanes must be owned by a shared_ptr, because the queued and posted steps take weak_from_this.
std::shared_ptr<LaneLink> LaneLink::make(std::string id, std::optional<std::string> remoteHost) {
    return std::shared_ptr<LaneLink>(new LaneLink(std::move(id), std::move(remoteHost)));
}

LaneLink::LaneLink(std::string id_, std::optional<std::string> host)
    : id(std::move(id_)),
      remoteHost(std::move(host)),
      readQ_(std::make_unique<SerialQueue>("vorn.lane.read")),
      writeQ_(std::make_unique<SerialQueue>("vorn.lane.write")) {}

LaneLink::~LaneLink() {
    // Has to come before the queues are reset: a read loop still blocked in receive would keep
    // readQ_ from finishing.
    if (connection_) connection_->release();
    // The queues finish what they hold: the pending writes find the connection closed, and the read
    // loop ends with the shut-down socket (or the terminated ssh) and closes it.
    writeQ_.reset();
    readQ_.reset();
}

std::string LaneLink::sessionsFolder() { return Paths::appSupport() + "/sessions"; }

std::vector<std::pair<std::string, json>> LaneLink::records() {
    std::vector<std::pair<std::string, json>> out;
    const std::string folder = sessionsFolder();
    for (const auto& name : FileSystem::list(folder)) {
        // A bare ".json" has 5 characters and is skipped; "ab.json" is listed under "ab".
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        auto text = readWholeFile(folder + "/" + name);
        if (!text) continue;
        // With exceptions off, bad JSON comes back as a discarded value, so one broken record does
        // not stop the listing.
        json doc = json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) continue;
        out.emplace_back(name.substr(0, name.size() - 5), std::move(doc));
    }
    return out;
}

void LaneLink::changed() {
    if (onChange) onChange();
}

// For a remote lane true means the attempt has begun; a failure comes later through connectError
// and changed. For a local lane true means the socket is open. connection_ is not cleared after a
// failure, so a lane object makes one attempt to connect remotely.
bool LaneLink::connect() {
    if (remoteHost) {
        if (connection_) return true;
        connection_ = std::make_shared<Connection>();
        if (remoteTransport == Transport::ssh) connectSSH();
        else connectTCP();
        return true;
    }
    // The id is checked before it becomes part of a socket path. A second call on a local lane
    // gives false, where a remote one gives true.
    if (connection_ || !SessionIds::isHolderId(id)) return false;
    auto fd = StreamSocket::connectUnix(sessionsFolder() + "/" + id + ".sock");
    if (!fd) return false;
    connection_ = std::make_shared<Connection>();
    connection_->fd = *fd;
    connected = true;
    readQ_->async([weak = weak_from_this(), c = connection_, readFd = *fd, lane = id] {
        readLoop(weak, c, readFd, lane, std::nullopt);
    });
    return true;
}

void LaneLink::connectSSH() {
    auto attach = RemoteLobbyRules::remoteAttach(id);
    if (!attach) return fail(weak_from_this(), id, attach.error());
    auto argv = SshCommand::argv(*remoteHost, *attach);
    if (!argv) return fail(weak_from_this(), id, argv.error());
    auto weak = weak_from_this();
    // Called when ssh ends. A non-zero status with error text becomes connectError; otherwise the
    // lane just reports a change.
    auto child = LiveChild::start(*argv, {}, [weak, lane = id](int status, std::string standardError) {
        auto text = std::string(UnicodeText::trimWhite(UnicodeText::sanitized(standardError)));
        if (status != 0 && !text.empty()) {
            std::string last;
            // Keeps the last line that is not blank: "a", "b", "" gives "b".
            for (auto line : UnicodeText::split(text, '\n', false))
                if (!UnicodeText::trimWhite(line).empty()) last = std::string(UnicodeText::trimWhite(line));
            return fail(weak, lane, last);
        }
        mainPoster().post([weak] {
            if (auto self = weak.lock()) self->changed();
        });
    });
    if (!child) return fail(weak, id, "ssh: " + child.error());
    // Set here without waiting for a grant, since send refuses ops on a remote lane with no role.
    // A role read from the stream later replaces it.
    role = LobbyRole::owner;
    std::string computer = HostInfo::computerName();
    std::string actor = "owner:" + HostInfo::loginName() + "@" + (computer.empty() ? "mac" : computer);
    {
        // The child must be in place before the hello, as write fails while there is neither
        // descriptor nor child.
        std::lock_guard lock(connection_->mutex);
        connection_->child = *child;
    }
    // Written directly, not through writeQ_, so the hello is out before connect returns and a
    // later send can queue an op.
    connection_->write(TermZera::json(LobbyRoles::hello(LobbyRole::driver, actor)));
    // Posted, so onChange does not run inside connect.
    mainPoster().post([weak] {
        if (auto self = weak.lock()) {
            self->connected = true;
            self->changed();
        }
    });
    readQ_->async([weak, c = connection_, readFd = (*child)->outputFd(), lane = id, host = remoteHost] {
        readLoop(weak, c, readFd, lane, host);
    });
}

void LaneLink::connectTCP() {
    // Resolving and connecting can block, so they run on the read queue, which then goes straight
    // on to the read loop.
    readQ_->async([weak = weak_from_this(), c = connection_, lane = id, host = *remoteHost, port = remotePort] {
        if (!RemoteLobbyRules::isHostName(host)) return fail(weak, lane, "not a host name: " + host);
        auto fd = StreamSocket::connectTcp(host, port, 5);
        if (!fd) {
            if (fd.error() == StreamSocket::ConnectError::cannotResolve)
                return fail(weak, lane, "cannot resolve " + host + " — a tailnet MagicDNS name?");
            return fail(weak, lane, host + ":" + std::to_string(port) + " refused — is `vorn remote serve on` there?");
        }
        // Sent before the descriptor is stored in the connection. Until then write returns false,
        // so no frame can get ahead of the attach line.
        if (!StreamSocket::sendAll(*fd, RemoteLobbyRules::attachLine(lane))) {
            ::close(*fd);
            return fail(weak, lane, "attach write failed");
        }
        {
            // release may have run while there was no descriptor to shut down. Checking closed and
            // storing the descriptor under one lock means that either this step sees the release,
            // or a later release finds the descriptor and can wake the read loop.
            std::lock_guard lock(c->mutex);
            if (c->closed) {
                // The lane was let go while connecting.
                ::close(*fd);
                return;
            }
            c->fd = *fd;
        }
        mainPoster().post([weak] {
            if (auto self = weak.lock()) {
                self->connected = true;
                self->changed();
            }
        });
        readLoop(weak, c, *fd, lane, host);
    });
}

// Runs on the read queue until the stream ends or breaks. It touches the lane's fields just in
// steps posted to the main thread, so it needs no lock for them and the lane may be gone before it
// ends.
void LaneLink::readLoop(std::weak_ptr<LaneLink> weak, std::shared_ptr<Connection> connection, int readFd,
                        std::string id, std::optional<std::string> host) {
    std::vector<uint8_t> buffer(65536, 0);
    TermZera::Decoder decoder;
    bool sawFrames = false;
    auto poster = mainPoster();
    for (;;) {
        ssize_t n = StreamSocket::receive(readFd, buffer.data(), buffer.size());
        // 0 is the end of the stream, a negative count an error.
        if (n <= 0) break;
        std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
        // A remote end can answer with a plain JSON error in place of frames. That is looked for
        // until the first whole frame arrives; text that remoteError does not take as an error
        // goes on to the decoder.
        if (host && !sawFrames && bytes.front() == '{') {
            if (auto error = LaneReplies::remoteError(bytes)) {
                fail(weak, id, *error);
                break;
            }
        }
        auto frames = decoder.push(bytes);
        // After a framing fault the next frame's start is unknown, so the connection ends.
        if (decoder.fault()) {
            Log::warn("lane " + id + ": " + *decoder.fault());
            break;
        }
        if (!frames.empty()) sawFrames = true;
        auto read = LaneReplies::read(frames);
        // A chunk can end in the middle of a frame and yield nothing yet; the decoder lives
        // outside the loop to carry the rest over.
        if (read.empty()) continue;
        // What one chunk yielded is applied in one step, with a single change report at its end.
        poster.post([weak, read = std::move(read), id, host] {
            auto self = weak.lock();
            if (!self) return;
            if (read.role) {
                self->role = read.role;
                Log::info("lane " + id + " on " + host.value_or("?") + ": granted " +
                          std::string(LobbyRoles::name(*read.role)));
            }
            for (const auto& line : read.events) self->stream.pushLine(line);
            if (!read.refusals.empty()) {
                // With two refusals in a batch the second is the one kept.
                self->lastRefusal = read.refusals.back();
                Log::warn("lane " + id + ": " + read.refusals.back());
            }
            self->changed();
        });
    }
    // Comes before the post, so the socket is already closed when the lane reports itself closed.
    connection->finish();
    poster.post([weak] {
        if (auto self = weak.lock()) {
            self->closed = true;
            self->changed();
        }
    });
}

// Can be called from any thread, as the lane is touched on the main thread alone. The message is
// logged even when the lane has gone, with "?" for its id.
void LaneLink::fail(std::weak_ptr<LaneLink> weak, const std::string& id, const std::string& text) {
    mainPoster().post([weak, id, text] {
        auto self = weak.lock();
        Log::warn("lane " + (self ? id : std::string("?")) + " remote: " + text);
        if (!self) return;
        self->connectError = text;
        self->changed();
    });
}

void LaneLink::send(const json& op) {
    // A remote lane with no role yet, or a viewer's, is refused here and nothing is sent. Local
    // lanes skip this test.
    if (remoteHost && (!role || *role == LobbyRole::viewer)) {
        lastRefusal = LaneReplies::localRefusal(op, role, *remoteHost);
        // The refusal is already stored; the report is posted so that onChange does not run inside
        // the caller's send.
        mainPoster().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->changed();
        });
        return;
    }
    if (!connection_) return;
    // The op is encoded now and written later, in the order of the calls. The step holds the
    // connection, not the lane, so it does not keep the lane alive.
    writeQ_->async([c = connection_, bytes = TermZera::json(op)] { c->write(bytes); });
}

void LaneLink::say(const std::string& text) {
    if (UnicodeText::trimWhite(text).empty()) return;
    send(json{{"op", "say"}, {"text", text}});
    stream.echo(text, RunLoop::main().clock().wallNow());
    changed();
}

void LaneLink::answer(const std::string& requestID, const std::string& text) {
    send(json{{"op", "answer"}, {"id", requestID}, {"answer", text}});
}

// Works on a local session, as make gets no host. False means the socket could not be opened and
// body was not run; true does not say that the holder accepted the op.
bool LaneLink::oneShot(const std::string& id, const std::function<void(LaneLink&)>& body) {
    auto lane = make(id);
    if (!lane->connect()) return false;
    body(*lane);
    // Held 1.5 s so the op reaches the holder, then let go: the holder never closes an agent lane's
    // viewers, so the lane must end its own connection.
    RunLoop::main().after(1.5, [lane] {});
    return true;
}

std::optional<json> LaneLink::record(const std::string& id) {
    // Checked first, so that text which is not a holder id never becomes part of a file path.
    if (!SessionIds::isHolderId(id)) return std::nullopt;
    auto text = readWholeFile(sessionsFolder() + "/" + id + ".json");
    if (!text) return std::nullopt;
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

bool LaneLink::isLane(const std::string& id) {
    auto r = record(id);
    if (!r) return false;
    auto lane = r->find("lane");
    // A missing "lane" field, or one that is not a string, counts as no lane, just as a missing
    // record does.
    return lane != r->end() && lane->is_string() && *lane == "agent";
}

}  // namespace vorn
