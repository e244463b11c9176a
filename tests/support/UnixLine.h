#pragma once
// One line to a unix socket over a fresh connection, and the first line of the answer (without its
// line feed); "" when nothing could be connected or nothing came back.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace vorn::test {

inline std::string askUnixLine(const std::string& path, const std::string& line) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {};
    }
    std::string request = line + "\n";
    (void)!::write(fd, request.data(), request.size());
    std::string got;
    char buf[4096];
    while (got.find('\n') == std::string::npos) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    ::close(fd);
    return got.substr(0, got.find('\n'));
}

}  // namespace vorn::test
