// vorn --desk x11 as the window manager of a private Xvfb, driven as a person would: real clients
// open, the program tiles them, a hot key typed on the keyboard swaps two tiles, a client's own
// resize of its tile is refused, and quitting leaves every client on screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

#include "Platform/files/AtomicFile.h"
#include "Platform/desk/CGGeometry.h"
#include "Platform/files/Paths.h"
#include "support/UnixLine.h"
#include "x11/RandrMonitors.h"
#include "x11/VornOnXvfb.h"
#include "x11/XvfbServer.h"
#include "support/TestPaths.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class X11EndToEnd : public VornOnXvfb {};

TEST_F(X11EndToEnd, TilesRealClientsSwapsThemOnAHotKeyRefusesTheirOwnResizeAndLeavesThemMappedOnQuit) {
    ASSERT_TRUE(startVornOnServer()) << log();

    clients_.push_back(server_->start({"xterm", "-fn", "fixed", "-geometry", "80x24+0+0"}));
    clients_.push_back(server_->start({"xlogo", "-geometry", "300x300+40+40"}));
    uint32_t oursWindow = ours({"--title", "ours"});
    ASSERT_NE(oursWindow, 0u);

    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(3, s, why)) << why << "\n" << s.dump() << "\n" << log();
    std::string health = log();
    EXPECT_EQ(health.find("refused size ("), std::string::npos) << health;
    // What the driver reports is what the X server has.
    for (auto& [n, w] : windowsOf(s)) {
        Rect f = e2e::rectOf(w["frame"]);
        EXPECT_EQ(geometry(n), CGRect(f.x, f.y, f.w, f.h)) << w.dump();
    }

    // Our client asks to become 200×100: its tile, settled in its slot, stays as the layout put it.
    CGRect tile = geometry(oursWindow);
    uint32_t size[2] = {200, 100};
    xcb_configure_window(own_, oursWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(own_);
    EXPECT_FALSE(within(1, [&] { return geometry(oursWindow) != tile; })) << "the client resized its own tile";

    // The pointer rests on the first tile, which focus follows; then hyper shift j swaps it with the next.
    auto before = windowsOf(state());
    uint32_t first = 0;
    double leftmost = 1e9;
    for (auto& [n, w] : before)
        if (e2e::rectOf(w["frame"]).x < leftmost) leftmost = e2e::rectOf(w["frame"]).x, first = n;
    Rect firstFrame = e2e::rectOf(before[first]["frame"]);
    ASSERT_EQ(ask({{"cmd", "mouse"}, {"to", {firstFrame.midX(), firstFrame.midY()}}})["ok"], true);
    ASSERT_TRUE(within(10, [&] { return activeWindow() == first; })) << "focus did not follow the pointer onto the first tile\n" << log();
    chord({0xffe3, 0xffe9, 0xffeb, 0xffe1, 'j'});  // Control, Alt, Super, Shift, j
    std::map<uint32_t, json> after;
    bool swapped = within(10, [&] {
        after = windowsOf(state());
        int moved = 0;
        for (auto& [n, w] : after)
            if (before.count(n)) {
                Rect now = e2e::rectOf(w["frame"]), was = e2e::rectOf(before[n]["frame"]);
                if (!e2e::near(now.x, was.x) || !e2e::near(now.y, was.y)) ++moved;
            }
        return moved >= 2;
    });
    EXPECT_TRUE(swapped) << json(before).dump() << "\n" << json(after).dump() << "\n" << log();

    // A screenshot is the screen as X has it.
    json shot = ask({{"cmd", "screenshot"}, {"dir", home() + "/shots"}});
    ASSERT_EQ(shot["ok"], true) << shot;
    EXPECT_TRUE(Paths::exists(shot["files"][0].get<std::string>()));
    // World-editing commands belong to the simulated desk.
    json open = ask({{"cmd", "open"}, {"app", "Notes"}});
    EXPECT_EQ(open["ok"], false);
    EXPECT_NE(open["error"].get<std::string>().find("simulator-only"), std::string::npos) << open;

    // Quit: every client stays mapped, where it was.
    vorn_->signal(SIGTERM);
    ASSERT_TRUE(within(20, [&] { return !vorn_->running(); }));
    EXPECT_EQ(vorn_->exitCode(), 0);
    for (auto& [n, w] : windowsOf(s)) EXPECT_TRUE(viewable(n)) << w.dump();
}

// A client that opens while vorn runs maps frontmost with its window focused, before vorn has
// discovered it: vorn takes that focus all the same (its focus event names the window), with no
// click and no move of the pointer.
TEST_F(X11EndToEnd, AClientOpenedWhileRunningHasTheFocusWithoutAClick) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const std::string control = home() + "/Library/Application Support/Vorn/vorn.sock";
    ASSERT_TRUE(within(20, [&] { return log().find("managing ") != std::string::npos && Paths::exists(control); })) << log();
    // vorn's focus events, read from before the client opens.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, control.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string subscribe = json{{"cmd", "subscribe"}, {"args", {"--events", "focus"}}}.dump() + "\n";
    ASSERT_EQ(::write(fd, subscribe.data(), subscribe.size()), ssize_t(subscribe.size()));
    std::string read;
    // Whether an event line of `type` (naming `window`, for focus events) came, of those read so far.
    auto came = [&](const std::string& type, uint32_t window) {
        pollfd p{fd, POLLIN, 0};
        char buf[4096];
        if (::poll(&p, 1, 100) == 1)
            if (ssize_t n = ::read(fd, buf, sizeof buf); n > 0) read.append(buf, size_t(n));
        std::istringstream lines(read);
        for (std::string line; std::getline(lines, line);) {
            json event = json::parse(line, nullptr, false);
            if (event.is_object() && event["type"] == type && (type != "focus" || event["data"]["window_id"] == window))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(within(10, [&] { return came("hello", 0); })) << read;

    const uint32_t window = ours({"--title", "fresh"});
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(within(20, [&] { return came("focus", window); })) << read << "\n" << log();
    ::close(fd);
}

TEST_F(X11EndToEnd, RefusesToStartWithoutADisplayOrBesideAnotherWindowManager) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
        std::string says;
    };
    auto withoutDisplay = server_->environment();
    std::erase_if(withoutDisplay, [](const std::string& v) { return v.rfind("DISPLAY=", 0) == 0; });
    // The first vorn holds the display; a second one is refused.
    vorn_ = startVorn({"--desk", "x11"}, server_->environment());
    ASSERT_TRUE(within(20, [&] { return Paths::exists(home() + "/Library/Application Support/Vorn/desk.sock"); })) << log();
    auto backendVariable = withoutDisplay;
    backendVariable.push_back("VORN_DESK_BACKEND=x11");
    const Case cases[] = {
        {"no display", withoutDisplay, "vorn: no X display"},
        {"no display, chosen by the variable", backendVariable, "vorn: no X display"},
        {"another manager", server_->environment(), "vorn: another window manager is running on " + server_->display()},
    };
    for (const Case& c : cases) {
        TempDir err("vorn-x11err");
        std::vector<std::string> argv = {"/bin/sh", "-c", std::string(VORN_BIN_DIR) + "/vorn " +
                                                              (std::string(c.what) == "no display, chosen by the variable" ? "" : "--desk x11") +
                                                              " 2>" + (err / "stderr")};
        XProcess second(argv, c.env);
        ASSERT_TRUE(within(20, [&] { return !second.running(); })) << c.what;
        EXPECT_EQ(second.exitCode(), 2) << c.what;
        std::string said = readWholeFile(err / "stderr").value_or("");
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << c.what << ": " << said;
    }
    EXPECT_TRUE(vorn_->running()) << "the first manager keeps the display";
}

// Workspace 2 by its hot key parks every real tile of workspace 1 at the display's parking corner (as
// the X server has them); workspace 1 brings each back to the frame it left.
// Started where an X display is (DISPLAY set), vorn's first line says which desk runs and how to run
// the other: the simulated desk by default, the real one with --desk x11.
TEST_F(X11EndToEnd, StartedOnADesktopVornSaysFirstWhichDeskRunsAndHowToGetTheOther) {
    struct Case {
        std::vector<std::string> args;
        std::string first;
    };
    for (const auto& c : std::vector<Case>{
             {{}, "vorn: the simulated desk, whose windows show only in its driver's screenshots (vorn --desk x11 manages the X display " +
                      server_->display() + ")"},
             {{"--desk", "x11"}, "vorn: the real desk, managing the X display " + server_->display() +
                                     " (vorn --desk simulated runs the simulated desk)"}}) {
        SCOPED_TRACE(c.first);
        std::vector<std::string> argv = {std::string(VORN_BIN_DIR) + "/vorn"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        XProcess vorn(argv, server_->environment(), true);
        EXPECT_EQ(vorn.firstLine(20), c.first);
        EXPECT_TRUE(within(20, [&] { return Paths::exists(home() + "/Library/Application Support/Vorn/desk.sock"); })) << log();
        vorn.signal(SIGTERM);
        EXPECT_TRUE(within(20, [&] { return !vorn.running(); })) << log();
    }
}

// On X a hidden workspace's windows are unmapped where they stand, not parked in a corner where
// screen recorders and compositors would still count them as shown.
TEST_F(X11EndToEnd, TheWorkspaceHotKeysUnmapRealWindowsAndBringThemBack) {
    json s;
    std::string why;
    ASSERT_TRUE(startWithThreeTiles(s, why)) << why << "\n" << s.dump() << "\n" << log();
    ASSERT_TRUE(within(20, [&] { return log().find("bindings registered") != std::string::npos; })) << log();
    std::map<uint32_t, CGRect> before;
    for (auto& [n, w] : windowsOf(s)) before[n] = geometry(n);

    chord({0xffe3, 0xffe9, 0xffeb, '2'});  // Control, Alt, Super, 2
    bool hidden = within(20, [&] {
        for (auto& [n, was] : before)
            if (viewable(n)) return why = std::to_string(n) + " still mapped", false;
        return true;
    });
    ASSERT_TRUE(hidden) << why << "\n" << log();
    for (auto& [n, was] : before) EXPECT_EQ(geometry(n), was) << "a hidden window stays where it stood";

    chord({0xffe3, 0xffe9, 0xffeb, '1'});
    bool back = within(20, [&] {
        for (auto& [n, was] : before)
            if (!viewable(n) || geometry(n) != was) return why = std::to_string(n) + " not back", false;
        return true;
    });
    EXPECT_TRUE(back) << why << "\n" << log();
}

// A second monitor made on the screen narrows the first display: its tiles re-tile inside it; when the
// monitor goes, they spread over the whole screen again. Every client is managed and mapped throughout.
TEST_F(X11EndToEnd, ASecondMonitorAddedAndRemovedReTilesTheTilesWithNothingLost) {
    json s;
    std::string why;
    ASSERT_TRUE(startWithThreeTiles(s, why)) << why << "\n" << s.dump() << "\n" << log();
    auto all = windowsOf(s);
    // Whether every client is managed, mapped and wholly inside [left, right).
    auto inside = [&](double left, double right) {
        json now = state();
        auto windows = windowsOf(now);
        if (windows.size() != all.size()) return why = std::to_string(windows.size()) + " windows", false;
        for (auto& [n, w] : all) {
            CGRect g = geometry(n);
            if (!viewable(n) || g.minX() < left || g.maxX() > right)
                return why = std::to_string(n) + " at " + std::to_string(g.minX()) + "+" + std::to_string(g.width()), false;
        }
        return true;
    };
    // The tiles spread over the whole width to begin with.
    double rightmost = 0;
    for (auto& [n, w] : all) rightmost = std::max(rightmost, geometry(n).maxX());
    ASSERT_GT(rightmost, 1066) << s.dump();

    xcb_connection_t* monitors = xcb_connect(server_->display().c_str(), nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(monitors)).data->root;
    ASSERT_TRUE(setMonitor(monitors, root, "VORN-2", CGRect(1066, 0, 534, 900), false, false));
    ASSERT_TRUE(setMonitor(monitors, root, "VORN-1", CGRect(0, 0, 1066, 900), true, true));
    EXPECT_TRUE(within(20, [&] { return state()["displays"].size() == 2; })) << state().dump();
    EXPECT_TRUE(within(20, [&] { return inside(0, 1066); })) << why << "\n" << log();

    EXPECT_EQ(deleteMonitor(monitors, root, "VORN-2"), 0);
    EXPECT_EQ(deleteMonitor(monitors, root, "VORN-1"), 0);
    xcb_disconnect(monitors);
    EXPECT_TRUE(within(20, [&] { return state()["displays"].size() == 1; })) << state().dump();
    EXPECT_TRUE(within(20, [&] {
        if (!inside(0, 1600)) return false;
        double r = 0;
        for (auto& [n, w] : all) r = std::max(r, geometry(n).maxX());
        return r > 1066 || (why = "still narrowed", false);
    })) << why << "; the server has monitors " << monitorSizes(own_, root) << ", the desk " << state()["displays"].dump()
       << "\n" << log();
}

// A client that stops answering pings is hung: the program goes on tiling around it, and a window
// that opens afterwards takes its slot as promptly as ever. The hung window's frame cannot be read,
// so the health pass may let it go after a while (on a busy machine before the late window is
// checked); the tiles left close over the space it held, as a tree does when a leaf goes.
TEST_F(X11EndToEnd, AHungClientDoesNotStallTheDesk) {
    ASSERT_TRUE(startVornOnServer()) << log();
    uint32_t hung = ours({"--title", "hung", "--hung"});
    ASSERT_NE(hung, 0u);
    ASSERT_NE(ours({"--title", "healthy"}), 0u);
    ASSERT_TRUE(within(20, [&] {
        auto w = windowsOf(state());
        return w.count(hung) && w[hung]["hung"] == true;
    })) << state().dump();

    uint32_t late = ours({"--title", "late"});
    ASSERT_NE(late, 0u);
    std::string why;
    bool placed = within(20, [&] {
        json s = state();
        const std::string said = log();
        e2e::TiledDesk desk = e2e::readDesk(s, said);
        const e2e::TakenWindows taken = e2e::takenWindows(said);
        if (std::find(taken.order.begin(), taken.order.end(), late) == taken.order.end() || taken.gone.count(late))
            return why = "the late window is not a tile", false;
        // Every window but the hung one is a tile in its slot; the hung one's writes fail as a hung
        // application's do, and it alone may have been let go.
        std::erase_if(desk.windows, [&](const json& w) { return w["window"].get<WindowID>() == hung; });
        for (WindowID n : taken.gone)
            if (n != hung) return why = "#" + std::to_string(n) + " was let go", false;
        return inSomeTree(desk, e2e::tilingArea(s), taken.order, taken.gone, why);
    });
    EXPECT_TRUE(placed) << why << "\n" << log();
}

}  // namespace
}  // namespace vorn::test
