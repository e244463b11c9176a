/*
 * Accepts TCP connections on a background thread and hands each descriptor to a callback. The
 * socket is already listening when listen returns, so clients can queue before start launches the
 * thread. That thread polls the socket together with a pipe, and cancel writes to the pipe to end
 * the wait. Cancelling is final, because start does nothing once the socket is closed.
 */
#include "Platform/net/TcpListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn {

Result<std::unique_ptr<TcpListener>, std::string> TcpListener::listen(const std::string& address, uint16_t port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    // Only numeric addresses pass, as inet_pton does no name lookup; a host name ends in the error
    // below.
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
    } else {
        return tl::unexpected("not an address: " + address);
    }
    int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return tl::unexpected(std::string(std::strerror(errno)));
    // Lets a restarted listener bind its port while old connections on it are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 16) != 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        return tl::unexpected(why);
    }
    // Port 0 asks the system to pick a free port, so the real number is read back from the socket.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    uint16_t actual = bound.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                                 : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return std::unique_ptr<TcpListener>(new TcpListener(fd, actual));
}

TcpListener::TcpListener(int fd, uint16_t port) : fd_(fd), port_(port) { ::pipe2(wake_, O_CLOEXEC); }

TcpListener::~TcpListener() {
    cancel();
    for (int& w : wake_)
        if (w >= 0) ::close(w), w = -1;
}

void TcpListener::start(Accepted accepted) {
    if (thread_.joinable() || fd_ < 0) return;
    accepted_ = std::move(accepted);
    thread_ = std::thread([this] { loop(); });
}

void TcpListener::cancel() {
    if (wake_[1] >= 0) {
        char byte = 1;
        (void)!::write(wake_[1], &byte, 1);
    }
    // A callback may cancel from the listener's own thread, which cannot join itself. The loop
    // then ends at its next poll, because the byte in the pipe is never read. From another thread,
    // the join comes before the close, so the loop is no longer using the socket.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
}

void TcpListener::loop() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The pipe is checked first, so a cancel wins over a connection that is waiting.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // The callback takes over the descriptor, which is not closed here. It runs on this
        // thread, so further clients wait in the backlog until it returns.
        accepted_(client);
    }
}

}  // namespace vorn
