#pragma once
// vorn's `focus` events, read from its control socket as a subscriber gets them: which window the
// manager counts as focused (what its focus ring and rail show), as it changes.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "x11/XvfbServer.h"

namespace vorn::test {

class FocusEvents {
public:
    // Subscribes on the control socket at `socket`; `ok()` once the hello came.
    explicit FocusEvents(const std::string& socket) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
        const std::string subscribe =
            nlohmann::json{{"cmd", "subscribe"}, {"args", {"--events", "focus"}}}.dump() + "\n";
        if (::write(fd_, subscribe.data(), subscribe.size()) != ssize_t(subscribe.size())) return;
        ok_ = within(10, [&] {
            readSome();
            return hello_;
        });
    }
    ~FocusEvents() {
        if (fd_ >= 0) ::close(fd_);
    }
    FocusEvents(const FocusEvents&) = delete;
    FocusEvents& operator=(const FocusEvents&) = delete;

    bool ok() const { return ok_; }
    // The window the latest focus event named (0: none focused), after reading what came; none before
    // the first focus event.
    std::optional<uint32_t> latest() {
        readSome();
        return latest_;
    }
    // Everything read so far, for a failure's message.
    const std::string& read() const { return read_; }

private:
    void readSome() {
        pollfd p{fd_, POLLIN, 0};
        char buf[4096];
        while (fd_ >= 0 && ::poll(&p, 1, 50) == 1) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            read_.append(buf, size_t(n));
            pending_.append(buf, size_t(n));
        }
        for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
            auto event = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
            if (!event.is_object()) continue;
            if (event["type"] == "hello") hello_ = true;
            if (event["type"] == "focus") latest_ = event["data"].value("window_id", uint32_t(0));
        }
    }

    int fd_ = -1;
    bool ok_ = false;
    bool hello_ = false;
    std::optional<uint32_t> latest_;
    std::string read_;
    std::string pending_;
};

}  // namespace vorn::test
