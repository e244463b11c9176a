#pragma once
// One line to a unix socket over a fresh connection, and the first line of the answer (without its
// line feed); "" when nothing could be connected or nothing came back.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "support/TestSupport.h"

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

// A control-socket request asked again while the desk answers that it was too busy to run it
// (code 5, "safe to retry") or answers nothing, up to `seconds` (scaled); the last answer line.
inline std::string askUntilRun(const std::string& path, const std::string& line, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * timeScale());
    std::string got;
    while (true) {
        got = askUnixLine(path, line);
        const bool notRun = got.empty() || got.rfind("{\"ok\":false,\"code\":5,", 0) == 0;
        if (!notRun || std::chrono::steady_clock::now() >= deadline) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace vorn::test
