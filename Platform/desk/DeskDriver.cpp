// The desk driver's socket: accepting connections on the main loop and splitting requests into lines.
#include "Platform/desk/DeskDriver.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/files/Paths.h"

namespace vorn {

namespace {
constexpr size_t kMaxLine = 1 << 20;
}

DeskDriver::DeskDriver(std::shared_ptr<Desk> desk, RunLoop& loop, std::string shotDir)
    : desk_(std::move(desk)), loop_(loop), shotDir_(std::move(shotDir)) {}

DeskDriver::~DeskDriver() { stop(); }

Result<void, std::string> DeskDriver::start(const std::string& socketPath) {
    stop();
    sockaddr_un addr{};
    if (socketPath.size() >= sizeof(addr.sun_path)) return unexpected("desk driver: socket path too long: " + socketPath);
    Paths::makeDirectories(Paths::parent(socketPath), 0700);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return unexpected("desk driver: socket: " + std::string(std::strerror(errno)));
    ::unlink(socketPath.c_str());  // a socket left behind by an earlier run
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        return unexpected("desk driver: cannot listen on " + socketPath + ": " + why);
    }
    ::chmod(socketPath.c_str(), 0600);
    listenFd_ = fd;
    path_ = socketPath;
    listenWatch_ = loop_.watch(fd, RunLoop::Readable, [this](unsigned) { accept(); });
    return {};
}

void DeskDriver::stop() {
    while (!connections_.empty()) close(connections_.begin()->first);
    if (listenFd_ >= 0) {
        loop_.unwatch(listenWatch_);
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(path_.c_str());
    }
}

void DeskDriver::accept() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        uint64_t watch = loop_.watch(fd, RunLoop::Readable, [this, fd](unsigned) { readFrom(fd); });
        connections_[fd] = Connection{fd, watch, {}};
    }
}

void DeskDriver::readFrom(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            it->second.buffer.append(chunk, size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        close(fd);  // end of stream or error
        return;
    }
    std::string& buffer = it->second.buffer;
    size_t start = 0;
    for (size_t nl; (nl = buffer.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string answer = handle(buffer.substr(start, nl - start)) + "\n";
        // Answers are small; the peer reads them. A peer that went away just loses its answer.
        size_t sent = 0;
        while (sent < answer.size()) {
            ssize_t w = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (w > 0) sent += size_t(w);
            else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
                fd_set out;
                FD_ZERO(&out);
                FD_SET(fd, &out);
                timeval tv{1, 0};
                if (::select(fd + 1, nullptr, &out, nullptr, &tv) <= 0) break;
            } else break;
        }
        if (sent < answer.size()) {
            close(fd);
            return;
        }
    }
    buffer.erase(0, start);
    if (buffer.size() > kMaxLine) {
        std::string refusal = "{\"error\":\"request line too long\",\"ok\":false}\n";
        ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
        close(fd);
    }
}

void DeskDriver::close(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    loop_.unwatch(it->second.watch);
    ::close(fd);
    connections_.erase(it);
}

}  // namespace vorn
