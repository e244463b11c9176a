/*
 * Lets control commands be tested without a window manager, by pairing a scripted desk with a
 * plain client of the Unix socket. Commands reach the desk through DeskControl and get answers
 * that are fixed or driven by its public fields, and the test then reads what they left there. The
 * client gathers all it receives in one buffer, which its reading methods share. Where the server
 * runs on the test's own thread, reads need a tick that turns its loop, or no reply can arrive
 * before the deadline.
 */
#pragma once
// A desk for the control tests that records what the commands asked of it, and a client of the
// control socket that reads with deadlines while the test drives the main loop.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Vorn/control/DeskControl.h"

namespace vorn::test {

// Windows 11 and 12 accept every request here. Window 13 resolves too but refuses centring and
// swapping, so a test can tell a refused window from an unknown one.
struct FakeDesk : DeskControl {
    int statusCalls = 0;
    // Counted from zero, with -1 until the first switch. cliStatus adds one, so it reports 0 at
    // first and 3 after switchWorkspace(2).
    int workspace = -1;
    int focused = 0;
    bool locked = false;
    bool callback = true;
    std::vector<Hotkeys::Action> performed;
    std::string title = "Notes";
    // Runs inside cliStatus once the call is counted, so a test can act while a status command is
    // still being answered.
    std::function<void()> duringStatus;

    nlohmann::json cliStatus() override {
        ++statusCalls;
        if (duringStatus) duringStatus();
        return {{"windows", 2}, {"workspace", workspace + 1}};
    }
    nlohmann::json cliWindows() override {
        return nlohmann::json::array({{{"id", 11}, {"app", "Terminal"}, {"title", title}}, {{"id", 12}, {"app", "Notes"}}});
    }
    nlohmann::json cliLayout() override { return {{"layout", "dwindle"}}; }
    Observability observability() override { return {!locked, locked, false}; }
    void switchWorkspace(int index) override { workspace = index; }
    void focus(int offset) override { focused += offset; }
    std::optional<uint32_t> resolveWindow(const std::string& word) override {
        if (word == "11" || word == "Terminal") return 11u;
        if (word == "12" || word == "Notes") return 12u;
        if (word == "13") return 13u;  // tiled on another display
        return std::nullopt;
    }
    bool setCentre(uint32_t id, std::optional<bool> on) override {
        if (id == 13) return false;
        // No value means toggle. The flag is shared by all windows, so centring 11 makes
        // isCentre(12) true as well.
        centre = on.value_or(!centre);
        return true;
    }
    bool isCentre(uint32_t) override { return centre; }
    bool swapWindows(uint32_t a, uint32_t b) override { return a != 13 && b != 13; }
    void rearmObservers(const std::string& reason) override { rearmed = reason; }
    bool canPerform(Hotkeys::Action) const override { return callback; }
    void performAction(Hotkeys::Action a) override { performed.push_back(a); }
    std::string bindingText(Hotkeys::Action a) override { return a == Hotkeys::Action::retile ? "hyper r" : ""; }

    bool centre = false;
    std::string rearmed;
};

class SocketClient {
public:
    explicit SocketClient(const std::string& path, int rcvbuf = 0) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before connecting, so the limit holds from the first byte. Zero keeps the system's
        // default size.
        if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address starts zeroed, so copying at most one byte less than the field leaves the
        // path terminated.
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~SocketClient() { close(); }
    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Repeats after partial sends and gives up silently on an error, so a lost request shows only
    // in the reply. The send blocks once the buffers are full, and no tick runs meanwhile.
    void write(const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += size_t(n);
        }
    }
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    // Reads until `done(text so far)` holds, the server closes, or `seconds` pass; `tick` runs between
    // reads (one turn of the main loop). Returns what was read.
    std::string readUntil(const std::function<bool(const std::string&)>& done, double seconds,
                          const std::function<void()>& tick = {}) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The text is tested before any read and is never cleared, so a second reply() on the same
        // client returns at once with the first line still in it.
        while (!done(got_) && !ended_ && std::chrono::steady_clock::now() < deadline) {
            if (tick) tick();
            pollfd p{fd_, POLLIN, 0};
            // With a tick the poll must not wait, or the loop would stall. Without one it sleeps
            // up to 10 ms instead of spinning.
            if (::poll(&p, 1, tick ? 0 : 10) <= 0) continue;
            char buf[65536];
            ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) got_.append(buf, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) ended_ = true;
        }
        return got_;
    }
    // One reply line (or what came before the close).
    std::string reply(double seconds, const std::function<void()>& tick = {}) {
        return readUntil([](const std::string& s) { return s.find('\n') != std::string::npos; }, seconds, tick);
    }
    // Everything until the server closes.
    std::string toEnd(double seconds, const std::function<void()>& tick = {}) {
        return readUntil([](const std::string&) { return false; }, seconds, tick);
    }
    bool ended() const { return ended_; }
    const std::string& got() const { return got_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    std::string got_;
};

}  // namespace vorn::test
