/*
 * Opens client connections and moves bytes over plain descriptors, keeping no state between calls.
 * Both connect functions return a blocking descriptor, which the caller then passes to the send,
 * receive and shutdown helpers. A TCP connect is non-blocking only while it waits for its
 * deadline. Failures come back as return values, and each failed connect attempt closes its own
 * descriptor first.
 */
#include "Platform/net/StreamSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/net/UnixAddress.h"

namespace vorn::StreamSocket {

Result<int, std::string> connectUnix(const std::string& path) {
    UnixAddress address(path);
    if (!address.ok()) return tl::unexpected(address.error());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return tl::unexpected(std::string(std::strerror(errno)));
    if (::connect(fd, address.get(), address.length()) != 0) {
        // The text is taken before close, which may overwrite errno.
        std::string why = std::strerror(errno);
        ::close(fd);
        return tl::unexpected(why);
    }
    return fd;
}

namespace {

// Connects with a deadline: a non-blocking connect, then a wait for the answer.
int connectWithin(const addrinfo& ai, double timeoutSeconds) {
    int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0) return -1;
    // The original flags are kept so that the descriptor can be made blocking again once
    // connected; sendAll and receive do not wait and retry on EAGAIN.
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, ai.ai_addr, ai.ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // The timeout is cut to whole milliseconds, so 2.5 seconds becomes 2500. A result of 0
        // means the time ran out.
        rc = ::poll(&p, 1, static_cast<int>(timeoutSeconds * 1000)) == 1 ? 0 : -1;
        int err = 0;
        socklen_t len = sizeof err;
        // A failed connect also wakes the poll, so one ready descriptor does not yet mean success.
        // SO_ERROR holds the outcome: 0 when connected, otherwise the error.
        if (rc == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)) rc = -1;
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    return fd;
}

}  // namespace

Result<int, ConnectError> connectTcp(const std::string& host, uint16_t port, double timeoutSeconds) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) {
        if (list) ::freeaddrinfo(list);
        return tl::unexpected(ConnectError::cannotResolve);
    }
    int fd = -1;
    // Addresses are tried in resolver order until one connects. Each gets the full timeout, so
    // three silent addresses at 5 seconds take about 15 seconds before the call reports refused.
    for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) fd = connectWithin(*ai, timeoutSeconds);
    ::freeaddrinfo(list);
    if (fd < 0) return tl::unexpected(ConnectError::refused);
    return fd;
}

bool sendAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd, p, size);  // a pipe
        // A result of 0 counts as failure too, since retrying without progress could loop forever.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

ssize_t receive(int fd, void* buffer, size_t max) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, max);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : n;
    }
}

ssize_t receive(int fd, void* buffer, size_t max, double timeoutSeconds) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    do ready = ::poll(&p, 1, static_cast<int>(timeoutSeconds * 1000));
    while (ready < 0 && errno == EINTR);
    if (ready == 0) return -2;
    if (ready < 0) return -1;
    // An error or hang-up also makes poll report the descriptor ready; the read then tells it
    // apart from data.
    return receive(fd, buffer, max);
}

void shutdownBoth(int fd) { ::shutdown(fd, SHUT_RDWR); }

void limitSends(int fd, double seconds) {
    // Going through whole microseconds keeps the second field below one million: 1.5 seconds gives
    // 1500000, split into 1 and 500000. A limit of zero means no timeout to the socket.
    const auto micros = static_cast<long long>(seconds * 1e6);
    timeval limit{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

std::string peerAddress(int fd) {
    sockaddr_storage address{};
    socklen_t len = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &len) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    } else {
        return {};
    }
    std::string out(text);
    // Without a percent sign find returns npos, and substr then keeps the whole text.
    return out.substr(0, out.find('%'));
}

}  // namespace vorn::StreamSocket
