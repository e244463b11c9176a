#include "Platform/net/LineServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/net/UnixAddress.h"

namespace vorn {

struct LineServer::Client {
    ClientId id = 0;
    int fd = -1;
    uint64_t watch = 0;
    PeerCredentials peer;
    std::string in;       // bytes read and not yet delivered as lines
    std::string out;      // answers not yet written, from outOff on
    size_t outOff = 0;
    bool closing = false;     // no more reading; close once `out` is written
    bool endOfStream = false; // the peer closed its side
    bool readDone = false;    // raw mode: end of stream seen, kept open for answers
    bool dead = false;
    bool handling = false;    // a handler for this client's input is running
    bool held = false;        // its reads were paused while that handler ran

    size_t queued() const { return out.size() - outOff; }
};

LineServer::LineServer(RunLoop& loop, Handlers handlers, Limits limits)
    : loop_(loop), handlers_(std::move(handlers)), limits_(std::move(limits)) {}

LineServer::~LineServer() {
    *alive_ = false;
    stop();
}

Result<void, std::string> LineServer::listen(const std::string& path) {
    stop();
    if (path.empty()) return unexpected(std::string("no socket path"));
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
        // Only a socket left behind by an earlier run is ours to replace.
        return unexpected("not a socket, left in place: " + path);
    }
    // The socket is bound and listening under a staging name and then renamed into place, so the
    // path never names a socket that refuses connections (between bind and listen) or that has
    // the default mode, and an earlier socket there is replaced in one step.
    // A path too long for a socket address is bound through its folder (UnixAddress).
    std::string staging = path + "." + std::to_string(::getpid());
    ::unlink(staging.c_str());
    UnixAddress addr(staging);
    if (!addr.ok()) return unexpected("cannot listen on " + path + ": " + addr.error());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return unexpected("socket: " + std::string(std::strerror(errno)));
    if (::bind(fd, addr.get(), addr.length()) != 0 || ::listen(fd, limits_.backlog) != 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(staging.c_str());
        return unexpected("cannot listen on " + path + ": " + why);
    }
    ::chmod(staging.c_str(), limits_.mode);
    if (::rename(staging.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(staging.c_str());
        return unexpected("cannot listen on " + path + ": " + why);
    }
    struct stat bound {};
    boundInode_ = ::lstat(path.c_str(), &bound) == 0 ? std::optional(std::pair(bound.st_dev, bound.st_ino)) : std::nullopt;
    listenFd_ = fd;
    path_ = path;
    listenWatch_ = loop_.watch(fd, RunLoop::Readable, [this](unsigned) { accept(); });
    return {};
}

void LineServer::stop() {
    while (!clients_.empty()) drop(clients_.begin()->second, CloseReason::closed, false);
    if (listenFd_ >= 0) {
        loop_.unwatch(listenWatch_);
        ::close(listenFd_);
        listenFd_ = -1;
        // A newer copy of the program may have bound a socket at the same path since: only the file
        // this server bound is removed, so the newer copy keeps being reachable.
        struct stat st {};
        if (boundInode_ && ::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
            std::pair(st.st_dev, st.st_ino) == *boundInode_)
            ::unlink(path_.c_str());
        boundInode_.reset();
    }
}

void LineServer::accept() {
    auto alive = alive_;
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;  // nothing more pending (or a transient failure: the watch fires again)
        auto client = std::make_shared<Client>();
        client->id = nextId_++;
        client->fd = fd;
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) client->peer = {cred.pid, cred.uid, cred.gid};
        std::weak_ptr<Client> weak = client;
        client->watch = loop_.watch(fd, RunLoop::Readable, [this, weak](unsigned events) {
            auto c = weak.lock();
            if (!c || c->dead) return;
            auto token = alive_;
            const unsigned gone = RunLoop::Hangup | RunLoop::Error;
            // A peer that hung up makes the pending write fail, which drops the client.
            if ((events & (RunLoop::Writable | gone)) && c->queued() > 0) flush(c);
            if (!*token || c->dead) return;
            if (c->readDone) {
                if (events & gone) drop(c, CloseReason::writeError);
                return;
            }
            if (c->handling) {
                // The handler of its last input is still running loop turns of its own (a modal
                // alert waiting for its answer): the client's next input waits until it returns. A
                // client gone entirely cannot take that answer, and would only wake the loop again.
                if (events & gone) return drop(c, CloseReason::writeError);
                c->held = true;
                updateInterest(c);
                return;
            }
            if (!c->closing && (events & (RunLoop::Readable | gone))) readFrom(c);
            else if (c->closing && (events & gone)) drop(c, CloseReason::writeError);
        });
        clients_[client->id] = client;
        if (handlers_.connected) {
            handlers_.connected(client->id, client->peer);
            if (!*alive) return;
        }
        if (listenFd_ < 0) return;  // stopped by the handler
        // What a client sent right behind its connect is read now, not a poll and a wake-up later.
        if (!client->dead && !client->closing) readFrom(client);
        if (!*alive || listenFd_ < 0) return;
    }
}

void LineServer::readFrom(const std::shared_ptr<Client>& client) {
    auto alive = alive_;
    client->handling = true;
    readAndDeliver(client);
    if (!*alive) return;
    client->handling = false;
    if (client->held && !client->dead) {
        client->held = false;
        updateInterest(client);
    }
}

void LineServer::readAndDeliver(const std::shared_ptr<Client>& client) {
    auto alive = alive_;
    char chunk[16384];
    // A bounded number of reads per turn keeps one busy client from starving the others.
    for (int round = 0; round < 16; ++round) {
        ssize_t n = ::read(client->fd, chunk, sizeof chunk);
        if (n > 0 && handlers_.bytes) {
            handlers_.bytes(client->id, std::string_view(chunk, size_t(n)), false);
            if (!*alive || client->dead || client->closing) return;
            continue;
        }
        if (n > 0) {
            client->in.append(chunk, size_t(n));
            deliverLines(client, false);
            if (!*alive || client->dead || client->closing) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0) {
            drop(client, CloseReason::readError);
            return;
        }
        client->endOfStream = true;
        if (handlers_.bytes) {
            client->readDone = true;
            updateInterest(client);
            handlers_.bytes(client->id, std::string_view(), true);
            return;
        }
        // End of stream: the last unterminated line counts; answers already queued still go out.
        deliverLines(client, true);
        if (!*alive || client->dead) return;
        client->closing = true;
        if (client->queued() == 0) drop(client, CloseReason::peerClosed);
        else updateInterest(client);
        return;
    }
}

void LineServer::deliverLines(const std::shared_ptr<Client>& client, bool endOfStream) {
    auto alive = alive_;
    size_t start = 0;
    auto tooLong = [&] {
        if (!limits_.tooLongReply.empty())
            ::send(client->fd, limits_.tooLongReply.data(), limits_.tooLongReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        drop(client, CloseReason::lineTooLong);
    };
    for (;;) {
        size_t nl = client->in.find('\n', start);
        if (nl == std::string::npos) break;
        if (nl - start > limits_.maxLine) return tooLong();
        std::string line = client->in.substr(start, nl - start);
        start = nl + 1;
        if (handlers_.line) handlers_.line(client->id, std::move(line));
        if (!*alive || client->dead || client->closing) return;
    }
    client->in.erase(0, start);
    if (client->in.size() > limits_.maxLine) return tooLong();
    if (endOfStream && !client->in.empty()) {
        std::string line = std::move(client->in);
        client->in.clear();
        if (handlers_.line) handlers_.line(client->id, std::move(line));
    }
}

void LineServer::flush(const std::shared_ptr<Client>& client) {
    while (client->queued() > 0) {
        ssize_t n = ::send(client->fd, client->out.data() + client->outOff, client->queued(), MSG_NOSIGNAL);
        if (n > 0) {
            client->outOff += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        drop(client, CloseReason::writeError);
        return;
    }
    if (client->queued() == 0) {
        client->out.clear();
        client->outOff = 0;
        if (client->closing) {
            drop(client, client->endOfStream ? CloseReason::peerClosed : CloseReason::closed);
            return;
        }
    } else if (client->outOff > (1u << 16) && client->outOff > client->out.size() / 2) {
        client->out.erase(0, client->outOff);
        client->outOff = 0;
    }
    updateInterest(client);
}

void LineServer::updateInterest(const std::shared_ptr<Client>& client) {
    if (client->dead) return;
    unsigned events = (client->closing || client->readDone || client->held) ? 0u : unsigned(RunLoop::Readable);
    if (client->queued() > 0) events |= RunLoop::Writable;
    loop_.updateWatch(client->watch, events);
}

bool LineServer::send(ClientId id, std::string_view bytes) {
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second->dead || it->second->closing) return false;
    auto client = it->second;
    if (client->queued() + bytes.size() > limits_.maxQueued) {
        // The client is not reading its answers: drop it rather than buffer without end. The
        // handler hears of it from the loop, not from inside this call.
        drop(client, CloseReason::queueFull, false);
        auto alive = std::weak_ptr<bool>(alive_);
        loop_.post([this, alive, id] {
            auto token = alive.lock();
            if (token && *token && handlers_.closed) handlers_.closed(id, CloseReason::queueFull);
        });
        return false;
    }
    if (client->queued() == 0) {
        // Nothing waits ahead of these bytes: try them now, saving a turn of the loop. A failure is
        // left for the loop to find, so no handler runs inside this call.
        ssize_t n = ::send(client->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) bytes.remove_prefix(size_t(n));
        if (bytes.empty()) return true;
    }
    client->out.append(bytes.data(), bytes.size());
    updateInterest(client);
    return true;
}

bool LineServer::sendLine(ClientId id, std::string_view line) {
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes.push_back('\n');
    return send(id, bytes);
}

void LineServer::close(ClientId id) {
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second->closing) return;
    auto client = it->second;
    client->closing = true;
    if (client->queued() > 0) {
        updateInterest(client);
        return;
    }
    drop(client, CloseReason::closed, false);
    auto alive = std::weak_ptr<bool>(alive_);
    loop_.post([this, alive, id] {
        auto token = alive.lock();
        if (token && *token && handlers_.closed) handlers_.closed(id, CloseReason::closed);
    });
}

void LineServer::drop(std::shared_ptr<Client> client, CloseReason reason, bool notify) {
    // Taken by value: the map entry that may have been passed in is erased below.
    if (client->dead) return;
    client->dead = true;
    loop_.unwatch(client->watch);
    ::close(client->fd);
    client->fd = -1;
    clients_.erase(client->id);
    if (notify && handlers_.closed) handlers_.closed(client->id, reason);
}

std::optional<PeerCredentials> LineServer::peer(ClientId id) const {
    auto it = clients_.find(id);
    if (it == clients_.end()) return std::nullopt;
    return it->second->peer;
}

int LineServer::duplicateSocket(ClientId id) const {
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second->fd < 0) return -1;
    return ::fcntl(it->second->fd, F_DUPFD_CLOEXEC, 0);
}

size_t LineServer::queuedBytes(ClientId id) const {
    auto it = clients_.find(id);
    return it == clients_.end() ? 0 : it->second->queued();
}

}  // namespace vorn
