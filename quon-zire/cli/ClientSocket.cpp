/*
 * Opens connections to a holder's unix socket and writes to them with bounded waits.
 * connect_session_socket keeps the descriptor non-blocking while it connects, then hands it back
 * blocking with a send time-out. send_whole relies on that time-out: it sets no limit of its own,
 * so a blocking descriptor without one could hold it up without end. socket_answers runs the same
 * connect and keeps only its outcome.
 */
#include "quon-zire/cli/ClientSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "quon-zire/holder/SessionSocket.h"

namespace quon {

std::optional<int> connect_session_socket(const std::string& path, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    if (path.size() > kMaxSocketPath) return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // Non-blocking while connecting: a blocking connect waits without end while the holder's backlog
    // is full, and a unix socket refuses at once with EAGAIN instead, so the attempt is repeated.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::nullopt;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        if (errno == EINTR) continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Only a full backlog (EAGAIN) or a connect still under way is worth more time; a missing
        // path or a refused connection ends the attempt at once.
        if ((errno != EAGAIN && errno != EINPROGRESS) || left <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (errno == EINPROGRESS) {
            pollfd entry{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            // A socket also turns writable when its connect has failed, so SO_ERROR has the last
            // word.
            if (::poll(&entry, 1, static_cast<int>(left)) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                break;
            ::close(fd);
            return std::nullopt;
        }
        ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left, 10)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Whole seconds and the rest in microseconds: 3000 ms gives 3 and 0, 500 ms gives 0 and
    // 500000.
    timeval limit{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

bool socket_answers(const std::string& path, std::chrono::milliseconds timeout) {
    auto fd = connect_session_socket(path, timeout);
    if (!fd) return false;
    ::close(*fd);
    return true;
}

bool send_whole(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL stands in for the socket option other systems have against SIGPIPE.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // Part of `bytes` may already be out by now, so the message cannot simply be sent again on
        // this connection.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quon
