// The workspaces as other programs see them on a real display: wmctrl and xdotool read vorn's nine
// workspaces as desktops, switch them and move windows between them; the windows of a workspace not
// shown are unmapped (Iconic, not minimised), so a program looking for visible windows finds none
// of them, and a vorn killed and started again brings each back on its workspace; Show Desktop
// (wmctrl -k) takes every window off the screen and brings them back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "e2e/ProgramRun.h"
#include "x11/RandrMonitors.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class X11Desktops : public VornOnXvfb {
protected:
    // Whether `window` is off the screen as a window of a hidden desktop is: unmapped, WM_STATE
    // Iconic, and not minimised (no _NET_WM_STATE_HIDDEN).
    bool offDesktop(xcb_window_t window) {
        auto state = words(window, "_NET_WM_STATE");
        return !viewable(window) && word(window, "WM_STATE") == 3 &&
               std::find(state.begin(), state.end(), atom("_NET_WM_STATE_HIDDEN")) == state.end();
    }
    bool shown(xcb_window_t window) { return viewable(window) && word(window, "WM_STATE") == 1; }
    // The lines of `wmctrl -d`: one a desktop, the current one marked "*".
    std::vector<std::string> desktopLines() {
        std::vector<std::string> out;
        std::istringstream lines(tool("/usr/bin/wmctrl", {"-d"}).value_or(""));
        for (std::string line; std::getline(lines, line);) out.push_back(line);
        return out;
    }
    std::vector<uint32_t> tiles(const json& s) {
        std::vector<uint32_t> out;
        for (auto& [n, w] : windowsOf(s)) out.push_back(n);
        return out;
    }
};

TEST_F(X11Desktops, WmctrlAndXdotoolSeeSwitchAndMoveTheNineWorkspacesAndHiddenOnesAreUnmapped) {
    json s;
    std::string why;
    ASSERT_TRUE(startWithThreeTiles(s, why)) << why << "\n" << s.dump() << "\n" << log();
    const auto windows = tiles(s);
    ASSERT_EQ(windows.size(), 3u);
    std::map<uint32_t, CGRect> before;
    for (auto n : windows) before[n] = geometry(n);

    // Nine desktops named by number, the first one current, every window on it.
    std::vector<std::string> desktops;
    ASSERT_TRUE(within(20, [&] { return (desktops = desktopLines()).size() == 9; })) << json(desktops).dump() << "\n" << log();
    for (size_t i = 0; i < desktops.size(); ++i) {
        EXPECT_EQ(desktops[i].find(i == 0 ? " * " : " - "), 2u) << desktops[i];
        EXPECT_EQ(desktops[i].substr(desktops[i].size() - 1), std::to_string(i + 1)) << desktops[i];
    }
    EXPECT_TRUE(within(10, [&] {
        for (auto n : windows)
            if (word(n, "_NET_WM_DESKTOP") != 0) return false;
        return true;
    }));

    // wmctrl -s 1: desktop 2 shows, empty; the three are unmapped, not minimised, and nothing finds
    // them visible.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "1"}));
    EXPECT_TRUE(within(20, [&] {
        for (auto n : windows)
            if (!offDesktop(n)) return why = std::to_string(n) + " still shown", false;
        return word(root(), "_NET_CURRENT_DESKTOP") == 1 || (why = "current desktop not 1", false);
    })) << why << "\n" << log();
    EXPECT_EQ(tool("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "one"}), std::nullopt) << "a hidden window is visible";
    for (auto& [n, w] : windowsOf(state())) EXPECT_EQ(w["minimized"], false) << w.dump();

    // xdotool set_desktop 0: the three come back mapped where they were.
    ASSERT_TRUE(tool("/usr/bin/xdotool", {"set_desktop", "0"}));
    EXPECT_TRUE(within(20, [&] {
        for (auto n : windows)
            if (!shown(n) || geometry(n) != before[n]) return why = std::to_string(n) + " not back", false;
        return word(root(), "_NET_CURRENT_DESKTOP") == 0 || (why = "current desktop not 0", false);
    })) << why << "\n" << log();

    // wmctrl -r one -t 2: "one" goes to the third desktop (unmapped there), the others close over its
    // space; the hot key for workspace 3 shows it again.
    auto found = tool("/usr/bin/xdotool", {"search", "--name", "^one$"});
    ASSERT_TRUE(found) << "xdotool found no window named one";
    const uint32_t one = uint32_t(std::stoul(*found));
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-r", "one", "-t", "2"}));
    EXPECT_TRUE(within(20, [&] { return word(one, "_NET_WM_DESKTOP") == 2 && offDesktop(one); })) << log();
    EXPECT_TRUE(within(20, [&] {
        for (auto n : windows)
            if (n != one && !shown(n)) return false;
        return true;
    }));
    ASSERT_TRUE(within(20, [&] { return log().find("bindings registered") != std::string::npos; })) << log();
    chord({0xffe3, 0xffe9, 0xffeb, '3'});  // Control, Alt, Super, 3
    EXPECT_TRUE(within(20, [&] { return shown(one) && word(root(), "_NET_CURRENT_DESKTOP") == 2; })) << log();
    for (auto n : windows) {
        if (n != one) {
            EXPECT_TRUE(within(10, [&] { return offDesktop(n); })) << n;
        }
    }
    // A desktop that does not exist changes nothing.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "12"}));
    EXPECT_FALSE(within(1, [&] { return word(root(), "_NET_CURRENT_DESKTOP") != 2; }));
}

// wmctrl -k on takes every window off the screen (unmapped, Iconic, not minimised) and the root says
// _NET_SHOWING_DESKTOP 1; the desk stands down as it does for the Dock's Show Desktop; wmctrl -k off
// brings the windows back where they stood. Shown again, a window activated (wmctrl -a) ends it.
TEST_F(X11Desktops, WmctrlShowsTheDesktopAndBringsTheWindowsBack) {
    json s;
    std::string why;
    ASSERT_TRUE(startWithThreeTiles(s, why)) << why << "\n" << s.dump() << "\n" << log();
    const auto windows = tiles(s);
    std::map<uint32_t, CGRect> before;
    for (auto n : windows) before[n] = geometry(n);
    auto supported = words(root(), "_NET_SUPPORTED");
    EXPECT_NE(std::find(supported.begin(), supported.end(), atom("_NET_SHOWING_DESKTOP")), supported.end());
    EXPECT_EQ(word(root(), "_NET_SHOWING_DESKTOP"), 0);
    auto allOff = [&] {
        for (auto n : windows)
            if (!offDesktop(n)) return why = std::to_string(n) + " still shown", false;
        return word(root(), "_NET_SHOWING_DESKTOP") == 1 || (why = "the root does not say it shows the desktop", false);
    };
    auto allBack = [&] {
        for (auto n : windows)
            if (!shown(n) || geometry(n) != before[n]) return why = std::to_string(n) + " not back", false;
        return word(root(), "_NET_SHOWING_DESKTOP") == 0 || (why = "the root still says it shows the desktop", false);
    };

    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-k", "on"}));
    EXPECT_TRUE(within(20, allOff)) << why << "\n" << log();
    EXPECT_TRUE(within(10, [&] { return log().find("desk: show_desktop (window manager) — standing down") != std::string::npos; }))
        << log();
    for (auto& [n, w] : windowsOf(state())) EXPECT_EQ(w["minimized"], false) << w.dump();

    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-k", "off"}));
    EXPECT_TRUE(within(20, allBack)) << why << "\n" << log();
    EXPECT_TRUE(within(10, [&] {
        return log().find("desk: back from show_desktop (window manager) — resuming") != std::string::npos;
    })) << log();

    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-k", "on"}));
    EXPECT_TRUE(within(20, allOff)) << why << "\n" << log();
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-a", "one"}));
    EXPECT_TRUE(within(20, allBack)) << why << "\n" << log();
}

// A screen locker's keyboard grab is X's secure input: while another program holds the keyboard the
// desk says so (the driver's state), the workspace hot keys reach nobody, and once it lets go they
// switch workspaces again.
TEST_F(X11Desktops, AnotherProgramsKeyboardGrabHoldsTheHotKeysUntilItLetsGo) {
    json s;
    std::string why;
    ASSERT_TRUE(startWithThreeTiles(s, why)) << why << "\n" << s.dump() << "\n" << log();
    ASSERT_TRUE(within(20, [&] { return log().find("bindings registered") != std::string::npos; })) << log();
    EXPECT_EQ(state()["secureInput"], false);

    clients_.push_back(server_->start({std::string(VORN_BIN_DIR) + "/x11_test_client", "--title", "locker", "--grab-keyboard"}, true));
    XProcess* locker = clients_.back().get();
    ASSERT_TRUE(locker->firstLine());
    ASSERT_EQ(locker->firstLine(), "grabbed");
    EXPECT_TRUE(within(10, [&] { return state()["secureInput"] == true; })) << log();
    chord({0xffe3, 0xffe9, 0xffeb, '3'});  // Control, Alt, Super, 3: to the locker, not to vorn
    EXPECT_FALSE(within(1, [&] { return word(root(), "_NET_CURRENT_DESKTOP") != 0; }));

    locker->signal(SIGUSR2);
    EXPECT_TRUE(within(10, [&] { return state()["secureInput"] == false; })) << log();
    chord({0xffe3, 0xffe9, 0xffeb, '3'});
    EXPECT_TRUE(within(20, [&] { return word(root(), "_NET_CURRENT_DESKTOP") == 2; })) << log();
}

// vorn killed with a window on a workspace not shown: started again, it adopts the window (not as a
// minimised one) and puts it back on that workspace, still off the screen until it is shown.
TEST_F(X11Desktops, AWindowOfAHiddenWorkspaceComesBackOnItAfterVornIsKilled) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const uint32_t kept = ours({"--title", "kept"}), away = ours({"--title", "away"});
    ASSERT_TRUE(kept && away);
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(2, s, why)) << why << "\n" << log();
    // What vorn saved for a restart, before the move and after it.
    const std::string saved = home() + "/Library/Application Support/Vorn/state.json";
    ASSERT_TRUE(within(20, [&] { return readWholeFile(saved).has_value(); }));
    const std::string beforeMove = readWholeFile(saved).value_or("");
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-r", "away", "-t", "1"}));
    ASSERT_TRUE(within(20, [&] { return word(away, "_NET_WM_DESKTOP") == 1 && offDesktop(away); }))
        << word(away, "_NET_WM_DESKTOP") << " " << viewable(away) << " " << word(away, "WM_STATE") << "\n" << log();
    ASSERT_TRUE(within(20, [&] { return readWholeFile(saved).value_or(beforeMove) != beforeMove; })) << "the move was never saved";

    vorn_->signal(SIGKILL);
    ASSERT_TRUE(within(20, [&] { return !vorn_->running(); }));
    vorn_.reset();
    ASSERT_TRUE(startVornOnServer()) << log();
    ASSERT_TRUE(within(30, [&] { return windowsOf(s = state()).count(away) > 0; })) << "the hidden window was lost\n" << log();
    EXPECT_EQ(windowsOf(s)[away]["minimized"], false) << s.dump();
    EXPECT_TRUE(within(30, [&] { return word(away, "_NET_WM_DESKTOP") == 1 && offDesktop(away) && shown(kept); }))
        << state().dump() << "\n" << log();
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "1"}));
    EXPECT_TRUE(within(20, [&] { return shown(away) && offDesktop(kept); })) << log();
}

// Two monitors: eighteen desktops, the second display's nine with its origin as their viewport; a
// desktop of the second display shows there and leaves the first display's windows as they are.
TEST_F(X11Desktops, TwoMonitorsAreEighteenDesktopsEachDisplaysOwn) {
    json s;
    std::string why;
    ASSERT_TRUE(startWithThreeTiles(s, why)) << why << "\n" << s.dump() << "\n" << log();
    const auto windows = tiles(s);
    xcb_connection_t* monitors = xcb_connect(server_->display().c_str(), nullptr);
    xcb_window_t screenRoot = xcb_setup_roots_iterator(xcb_get_setup(monitors)).data->root;
    ASSERT_TRUE(setMonitor(monitors, screenRoot, "VORN-2", CGRect(1066, 0, 534, 900), false, false));
    ASSERT_TRUE(setMonitor(monitors, screenRoot, "VORN-1", CGRect(0, 0, 1066, 900), true, true));
    ASSERT_TRUE(within(20, [&] { return state()["displays"].size() == 2; })) << state().dump();

    std::vector<std::string> desktops;
    EXPECT_TRUE(within(20, [&] { return (desktops = desktopLines()).size() == 18; })) << json(desktops).dump();
    std::vector<uint32_t> viewport;
    EXPECT_TRUE(within(20, [&] { return (viewport = words(root(), "_NET_DESKTOP_VIEWPORT")).size() == 36; }));
    if (viewport.size() == 36) {
        EXPECT_EQ(viewport[0], 0u);
        EXPECT_EQ(viewport[16], 0u);  // desktop 9, the first display's last
        EXPECT_EQ(viewport[18], 1066u);  // desktop 10, the second display's first
        EXPECT_EQ(viewport[35], 0u);
    }
    if (desktops.size() == 18) {
        EXPECT_NE(desktops[0].find("1:1"), std::string::npos) << desktops[0];
        EXPECT_NE(desktops[10].find("2:2"), std::string::npos) << desktops[10];
    }

    // The second display's second workspace: the first display's tiles stay shown.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "10"}));
    EXPECT_TRUE(within(20, [&] { return log().find("workspace → 2 on") != std::string::npos; })) << log();
    for (auto n : windows) EXPECT_TRUE(shown(n)) << n;

    EXPECT_EQ(deleteMonitor(monitors, screenRoot, "VORN-2"), 0);
    EXPECT_EQ(deleteMonitor(monitors, screenRoot, "VORN-1"), 0);
    xcb_disconnect(monitors);
    EXPECT_TRUE(within(20, [&] { return desktopLines().size() == 9; }));
}

// Two monitors: wmctrl sends a tile to a desktop of the other display; it leaves its display's
// layout and stands on that display's workspace (unmapped while that workspace is hidden, in a slot on
// that display once it is shown), and the tile left behind takes the whole of the first display.
TEST_F(X11Desktops, ATileSentToADesktopOfAnotherDisplayGoesToThatDisplaysWorkspace) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const uint32_t one = ours({"--title", "one"}), two = ours({"--title", "two"});
    ASSERT_TRUE(one && two);
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(2, s, why)) << why << "\n" << log();
    xcb_connection_t* monitors = xcb_connect(server_->display().c_str(), nullptr);
    xcb_window_t screenRoot = rootOf(monitors);
    ASSERT_TRUE(setMonitor(monitors, screenRoot, "VORN-2", CGRect(1066, 0, 534, 900), false, false));
    ASSERT_TRUE(setMonitor(monitors, screenRoot, "VORN-1", CGRect(0, 0, 1066, 900), true, true));
    ASSERT_TRUE(within(20, [&] { return desktopLines().size() == 18; })) << state().dump();
    // Both tiles laid out again on the first display, sharing it.
    ASSERT_TRUE(within(20, [&] {
        return geometry(one).maxX() <= 1066 && geometry(two).maxX() <= 1066 &&
               geometry(one).area() + geometry(two).area() < 1066 * 900;
    }));
    const double shared = geometry(one).area();

    // Desktop 11: the second display's second workspace, not shown there.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-r", "two", "-t", "10"}));
    EXPECT_TRUE(within(20, [&] { return word(two, "_NET_WM_DESKTOP") == 10 && offDesktop(two); }))
        << word(two, "_NET_WM_DESKTOP") << "\n" << log();
    EXPECT_TRUE(within(20, [&] { return shown(one) && geometry(one).area() > 1.5 * shared; }))
        << "the first display kept a hole: " << geometry(one).area() << " square pixels, " << shared << " before";
    // Shown there, it stands on the second display.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "10"}));
    EXPECT_TRUE(within(20, [&] {
        CGRect g = geometry(two);
        return shown(two) && g.minX() >= 1066 && g.maxX() <= 1600;
    })) << log();
    EXPECT_TRUE(shown(one)) << "the first display's tile went out of sight";

    EXPECT_EQ(deleteMonitor(monitors, screenRoot, "VORN-2"), 0);
    EXPECT_EQ(deleteMonitor(monitors, screenRoot, "VORN-1"), 0);
    xcb_disconnect(monitors);
}

}  // namespace
}  // namespace vorn::test
