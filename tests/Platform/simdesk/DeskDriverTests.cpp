/*
 * Drives the simulated desk by the driver's one-line JSON commands and compares each answer with
 * what the desk itself then reports. Most tests call the driver directly in the process; the last
 * two go through its Unix socket, where a newline ends each request and each answer. An answer
 * carries ok, and a refused one an error text. Effects of input and socket traffic arrive through
 * the run loop, so those tests keep turning it while they wait.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "Platform/simdesk/DeskDriver.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/files/Paths.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

// Here the desk starts with one display, which the display test relies on when it counts two after
// adding and one after removing.
class Driver : public test::DeskFixture {
protected:
    json ask(const json& request) { return json::parse(driver.handle(request.dump())); }
    // Turns the run loop between checks, on this same thread. A plain wait would hold up the very
    // work the condition depends on. The result is false when the time runs out, so callers assert
    // it.
    bool until(const std::function<bool()>& condition) {
        return test::eventually(condition, 10.0, [&] { loop.runOnce(0.001); });
    }
    test::TempDir dir{"vorn-drv"};
    DeskDriver driver{desk, loop, dir / "shots"};
};

TEST_F(Driver, OpensClosesAndListsWindows) {
    // A frame is x, y, width, height in desk coordinates, as the comparison with CGRect below
    // shows.
    json opened = ask({{"cmd", "open"}, {"app", "TextEdit"}, {"title", "Notes.txt"}, {"frame", {100, 100, 500, 400}}});
    ASSERT_TRUE(opened["ok"]) << opened;
    uint32_t n = opened["window"];
    json state = ask({{"cmd", "state"}});
    EXPECT_EQ(state["windows"][0]["window"], n);
    EXPECT_EQ(state["windows"][0]["app"], "TextEdit");
    // Opening a window also brought its application to the front; the answer carries the pid along
    // with the window number.
    EXPECT_EQ(state["frontmost"], opened["pid"]);
    EXPECT_TRUE(ask({{"cmd", "frame"}, {"window", n}, {"frame", {10, 40, 300, 200}}})["ok"]);
    EXPECT_EQ(desk->window(n)->bounds, CGRect(10, 40, 300, 200));
    EXPECT_TRUE(ask({{"cmd", "close"}, {"window", n}})["ok"]);
    EXPECT_FALSE(desk->window(n));
    // That this succeeds shows the application outlived its last window, since quitting one that
    // is not running is refused.
    EXPECT_TRUE(ask({{"cmd", "quit"}, {"app", "TextEdit"}})["ok"]);
    EXPECT_FALSE(desk->pidForName("TextEdit"));
}

TEST_F(Driver, RefusesBadRequestsWithAReason) {
    // The request is kept as raw text so that a line which is not JSON can be sent too. An empty
    // error means that only the refusal is checked and not its wording, as in the last case. Of
    // the two expose cases, the valid mode fails for want of a Dock, while the bad mode is
    // reported as such although there is no Dock either.
    struct Case {
        std::string line, error;
    } cases[] = {
        {"{nope", "a request is one JSON object on one line"},
        {R"({"x": 1})", "cmd is missing"},
        {R"({"cmd": "fly"})", "unknown command \"fly\""},
        {R"({"cmd": "close", "window": 4242})", "no window 4242"},
        {R"({"cmd": "quit", "app": "Nobody"})", "no running application \"Nobody\""},
        {R"({"cmd": "open", "app": "A", "frame": "big"})", "open.frame must be a list of 4 numbers"},
        {R"({"cmd": "key", "key": "nokey"})", "unknown key \"nokey\""},
        {R"({"cmd": "click", "at": [1]})", "at must be [x, y]"},
        {R"({"cmd": "click", "at": [1, 2], "modifiers": ["hyper"]})", "unknown modifier \"hyper\""},
        {R"({"cmd": "display", "action": "remove", "id": 77})", "no display 77"},
        {R"({"cmd": "expose", "mode": "normal"})", "the Dock is not running"},
        {R"({"cmd": "expose", "mode": "odd"})", "mode must be mission_control, app_windows, show_desktop or normal"},
        {R"({"cmd": "behaviour", "app": "Vorn", "latency": "slow"})", ""},
    };
    for (auto& c : cases) {
        json answer = json::parse(driver.handle(c.line));
        EXPECT_FALSE(answer["ok"]) << c.line;
        if (!c.error.empty()) {
            EXPECT_EQ(answer["error"], c.error) << c.line;
        }
    }
}

TEST_F(Driver, InputCommandsReachTheDesk) {
    pid_t a = launchApp("A");
    uint32_t wa = openWindow(a, CGRect(100, 100, 400, 300));
    openWindow(launchApp("B"), CGRect(600, 100, 400, 300));
    // The point lies in A's window (100 to 500 across) and clear of B's, which starts at 600 and
    // was opened last. The click has to bring forward both the application and its window.
    ASSERT_TRUE(ask({{"cmd", "click"}, {"at", {200, 200}}})["ok"]);
    ASSERT_TRUE(until([&] { return desk->frontmost() == a && desk->windows().front().number == wa; }));
    // The drag starts 10 points below the window's top edge and moves by (60, 40), so the origin
    // goes from (100, 100) to (160, 140).
    ASSERT_TRUE(ask({{"cmd", "drag"}, {"from", {200, 110}}, {"to", {260, 150}}, {"steps", 3}})["ok"]);
    ASSERT_TRUE(until([&] { return desk->window(wa)->bounds.origin == CGPoint{160, 140}; }));
    // The key is named "t" on the way down and given as code 17 on the way up; both mean the same
    // key, so the second call releases the first.
    ASSERT_TRUE(ask({{"cmd", "key"}, {"key", "t"}, {"modifiers", {"cmd"}}, {"phase", "down"}})["ok"]);
    EXPECT_TRUE(desk->keyState(17));
    EXPECT_EQ(desk->flagsState(), kCGEventFlagMaskCommand);
    ASSERT_TRUE(ask({{"cmd", "key"}, {"key", 17}, {"phase", "up"}})["ok"]);
    EXPECT_FALSE(desk->keyState(17));
    ASSERT_TRUE(ask({{"cmd", "mouse"}, {"to", {5, 600}}})["ok"]);
    EXPECT_EQ(desk->mouseLocation(), (CGPoint{5, 600}));
}

TEST_F(Driver, DisplaysChangeAndScreenshotsAreWritten) {
    json added = ask({{"cmd", "display"}, {"action", "add"}, {"frame", {1440, 0, 1920, 1080}}, {"name", "Side"}});
    ASSERT_TRUE(added["ok"]) << added;
    // The request named no id, so the desk chose one, and the commands that follow must use it.
    uint32_t id = added["id"];
    EXPECT_TRUE(ask({{"cmd", "display"}, {"action", "resize"}, {"id", id}, {"frame", {1440, 0, 1280, 720}}})["ok"]);
    json shots = ask({{"cmd", "screenshot"}});
    ASSERT_TRUE(shots["ok"]) << shots;
    // With no display named, a file is written for each display, in the desk's order; the added
    // one comes second and its file carries its id.
    ASSERT_EQ(shots["files"].size(), 2u);
    EXPECT_EQ(shots["files"][1], dir / ("shots/display-" + std::to_string(id) + ".png"));
    EXPECT_TRUE(Paths::exists(shots["files"][1].get<std::string>()));
    EXPECT_TRUE(ask({{"cmd", "display"}, {"action", "remove"}, {"id", id}})["ok"]);
    EXPECT_EQ(desk->displays().size(), 1u);
    EXPECT_FALSE(ask({{"cmd", "screenshot"}, {"display", id}})["ok"]);
}

TEST_F(Driver, ServesManyRequestsPerConnectionOverItsSocket) {
    std::string path = dir / "desk.sock";
    ASSERT_TRUE(driver.start(path));
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // The kernel completes a local connection from the listen queue, so this returns without the
    // run loop having turned.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Both requests go out in one write, so the driver has to split them at the newlines and
    // answer each with a line of its own.
    std::string both = "{\"cmd\":\"launch\",\"name\":\"Mail\"}\n{\"cmd\":\"state\"}\n";
    ASSERT_EQ(::write(fd, both.data(), both.size()), ssize_t(both.size()));
    std::string got;
    ASSERT_TRUE(until([&] {
        char buf[65536];
        // The read must not block, because the loop is turned only between tries. Answers may
        // arrive in pieces, so they are gathered until two newlines have come.
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) got.append(buf, size_t(n));
        return std::count(got.begin(), got.end(), '\n') == 2;
    }));
    auto first = json::parse(got.substr(0, got.find('\n')));
    EXPECT_TRUE(first["ok"]);
    EXPECT_NE(got.find("\"Mail\""), std::string::npos);
    ::close(fd);
    // Stopping also removes the socket file, which the next line checks.
    driver.stop();
    EXPECT_FALSE(Paths::exists(path));
}

// The driver posts real input on a real display: a peer of another user is closed unanswered, and
// its own user is served on the same socket after it.
TEST_F(Driver, ServesItsOwnUserAloneOverItsSocket) {
    std::string path = dir / "desk.sock";
    struct Case {
        const char* name;
        uid_t owner;
        bool answered;
    };
    // The process cannot change who it is, so the test changes whom the driver expects: an owner
    // of uid + 1 makes this very process the stranger. The stranger goes first, and the second
    // round starts the driver again on the same path.
    for (const auto& c : std::vector<Case>{{"another user", ::getuid() + 1, false}, {"its own user", ::getuid(), true}}) {
        SCOPED_TRACE(c.name);
        driver.setOwner(c.owner);
        ASSERT_TRUE(driver.start(path));
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        std::string line = "{\"cmd\":\"state\"}\n";
        (void)!::write(fd, line.data(), line.size());
        std::string got;
        bool closed = false;
        ASSERT_TRUE(until([&] {
            char buf[65536];
            ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) got.append(buf, size_t(n));
            // A read of 0 bytes means the other end closed the connection; a negative result only
            // means nothing has come yet. Either a close or a full line ends the wait.
            closed = n == 0;
            return closed || got.find('\n') != std::string::npos;
        }));
        EXPECT_EQ(!got.empty(), c.answered) << got;
        // For its own user the connection is still open after the answer, ready for further
        // requests.
        EXPECT_EQ(closed, !c.answered);
        ::close(fd);
        driver.stop();
    }
}

}  // namespace
}  // namespace vorn
