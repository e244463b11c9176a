// What the window manager tells other programs it honours (_NET_SUPPORTED) against what it does: one
// row per hint, each with a check that exercises it here, on our own clients and with the client
// messages pagers and toolkits send, or the test elsewhere in this program that does (a held mouse
// button, vorn's workspaces). A hint listed without a row, or a row for a hint not listed, fails.
#include <xcb/xcb.h>

#include <functional>
#include <set>
#include <sstream>

#include "Platform/x11/WindowKind.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

// Sends window manager requests as client messages over the test's own connection and reads the
// answers back from X properties, the input focus and the desk's records. The test opens a tile, a
// floating palette and a modal sheet, then builds a map from hint name to check, adding one check
// per known window type. It reads the listed hints from the root and compares the two sets both
// ways. The checks share these three windows, so one that changes the tile's frame or states has
// to put them back.
class X11SupportedHints : public X11DeskTest {
protected:
    // A client message to the root, as pagers and toolkits send them (EWMH).
    void message(uint32_t window, const std::string& type, std::vector<uint32_t> data) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = atom(type);
        // The message has exactly five 32-bit words: missing ones become zero and extra ones are
        // dropped, so {2} goes out as {2, 0, 0, 0, 0}.
        data.resize(5, 0);
        for (size_t i = 0; i < 5; ++i) m.data.data32[i] = data[i];
        // The event goes to the root, not to the window it concerns: these two masks select
        // whoever manages the root's children, and the window field says which client is meant.
        xcb_send_event(own_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&m));
        // xcb buffers requests, and a wait that only looks at the desk's own records would not
        // push this one out.
        xcb_flush(own_);
    }
    // _NET_WM_STATE's message: 1 adds, 0 removes.
    void state(uint32_t window, bool add, const std::string& property) { message(window, "_NET_WM_STATE", {add ? 1u : 0u, atom(property)}); }
    bool hasState(uint32_t window, const std::string& property) {
        auto s = words(window, "_NET_WM_STATE");
        return std::find(s.begin(), s.end(), atom(property)) != s.end();
    }
    // Where a client stands in the stacking list, from the bottom.
    long place(uint32_t window) {
        // Index 0 is the bottom. A window missing from the list gives the list's length and so
        // compares above every listed one.
        auto s = words(root_, "_NET_CLIENT_LIST_STACKING");
        return long(std::find(s.begin(), s.end(), window) - s.begin());
    }
    bool listed(const std::string& property, uint32_t window) {
        auto list = words(root_, property);
        return std::find(list.begin(), list.end(), window) != list.end();
    }
    uint32_t inputFocus() {
        // The reply is allocated by xcb and freed here. A failed request gives a null reply, which
        // reads as focus 0 and is harmless to free.
        auto* r = xcb_get_input_focus_reply(own_, xcb_get_input_focus(own_), nullptr);
        uint32_t out = r ? r->focus : 0;
        std::free(r);
        return out;
    }
    // Looks a test up by its "Suite.Test" name in googletest's registry. True means the test is
    // built into this program, not that it ran or passed, so renaming a test named in a row below
    // fails that row.
    static bool registered(const std::string& test) {
        const auto* unit = ::testing::UnitTest::GetInstance();
        // The total counts take in tests that a filter leaves out, so running this test alone
        // still finds the others.
        for (int i = 0; i < unit->total_test_suite_count(); ++i) {
            const auto* suite = unit->GetTestSuite(i);
            for (int j = 0; j < suite->total_test_count(); ++j)
                if (std::string(suite->name()) + "." + suite->GetTestInfo(j)->name() == test) return true;
        }
        return false;
    }
};

TEST_F(X11SupportedHints, EveryHintListedIsHonouredAndEveryOneHonouredIsListed) {
    ASSERT_TRUE(startDesk());
    const uint32_t tile = openClient({"--title", "tile"});
    const uint32_t palette = openClient({"--title", "palette", "--type", "UTILITY", "--size", "200x120", "--pos", "300,200"});
    char parent[16];
    // The sheet is told its parent as a hexadecimal window id, so the tile must be open before it.
    std::snprintf(parent, sizeof parent, "0x%x", tile);
    const uint32_t sheet = openClient({"--title", "sheet", "--transient-for", parent, "--modal", "--size", "200x100"});
    ASSERT_TRUE(tile && palette && sheet);
    // The desk has placed the tile, as the layout does: it is a tile from now on.
    ASSERT_TRUE(desk_->setClientFrame(tile, CGRect(0, 30, 700, 500)));

    using Check = std::function<bool()>;
    // The inner lambda copies the name, because it is called long after this call's argument is
    // gone.
    auto elsewhere = [](const std::string& test) { return [test] { return registered(test); }; };
    // A std::map runs its checks in name order, not in the order written here: _NET_ACTIVE_WINDOW
    // comes well before _NET_WM_STATE_FULLSCREEN. Each check therefore sets up the focus it needs
    // and does not count on the row above it.
    std::map<std::string, Check> honoured = {
        {"_NET_SUPPORTED", [&] { return !words(root_, "_NET_SUPPORTED").empty(); }},
        {"_NET_SUPPORTING_WM_CHECK",
         [&] {
             // The root names one window, and that window must carry the same property naming
             // itself. This is how clients tell a running window manager from a property left
             // behind by a dead one.
             auto check = words(root_, "_NET_SUPPORTING_WM_CHECK");
             return check.size() == 1 && words(check[0], "_NET_SUPPORTING_WM_CHECK") == check;
         }},
        {"_NET_WM_NAME",
         [&] {
             // Four characters but five bytes in UTF-8; the property's length is counted in bytes,
             // so a title cut or decoded wrongly does not compare equal.
             const std::string name = "n\u00e4me";
             xcb_change_property(own_, XCB_PROP_MODE_REPLACE, tile, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                                 uint32_t(name.size()), name.data());
             xcb_flush(own_);
             return within(10, [&] { return client(tile) && client(tile)->title == name; });
         }},
        {"_NET_CLIENT_LIST", [&] { return listed("_NET_CLIENT_LIST", tile) && listed("_NET_CLIENT_LIST", palette); }},
        {"_NET_CLIENT_LIST_STACKING",
         [&] {
             // Bottom to top: of two tiles, the one that came forward last is the higher.
             const uint32_t other = openClient({"--title", "other tile"});
             // The 2 is EWMH's source indication for a pager. Both tiles are brought forward in
             // turn, so the order in which they were opened cannot pass the check by itself.
             message(tile, "_NET_ACTIVE_WINDOW", {2});
             const bool tileUp = within(10, [&] { return activeWindow() == tile && place(tile) > place(other); });
             message(other, "_NET_ACTIVE_WINDOW", {2});
             return other && tileUp && within(10, [&] { return activeWindow() == other && place(other) > place(tile); });
         }},
        {"_NET_ACTIVE_WINDOW",
         [&] {
             message(palette, "_NET_ACTIVE_WINDOW", {2});
             // Both the published active window and the server's real input focus must change;
             // either alone would be half an activation.
             return within(10, [&] { return activeWindow() == palette && inputFocus() == palette; });
         }},
        {"_NET_WORKAREA",
         [&] {
             // Each desktop has four words: x, y, width, height. Words 2 and 3 are the first
             // desktop's size, read only once the list is known to be long enough.
             auto area = words(root_, "_NET_WORKAREA");
             return area.size() >= 4 && area[2] > 0 && area[3] > 0;
         }},
        {"_NET_FRAME_EXTENTS", [&] { return words(tile, "_NET_FRAME_EXTENTS") == std::vector<uint32_t>{0, 0, 0, 0}; }},
        {"_NET_REQUEST_FRAME_EXTENTS",
         [&] {
             // Asked before it maps, as toolkits do to size a window's frame.
             xcb_window_t w = xcb_generate_id(own_);
             xcb_create_window(own_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                               XCB_COPY_FROM_PARENT, 0, nullptr);
             message(w, "_NET_REQUEST_FRAME_EXTENTS", {});
             // Only the presence of four values is checked. The window is destroyed after the
             // wait, since the answer is a property on it.
             const bool told = within(10, [&] { return words(w, "_NET_FRAME_EXTENTS").size() == 4; });
             xcb_destroy_window(own_, w);
             return told;
         }},
        {"_NET_WM_STATE", [&] { return !words(tile, "_NET_WM_STATE").empty() || words(tile, "WM_STATE").size() == 2; }},
        {"_NET_WM_STATE_FULLSCREEN",
         [&] {
             // Read before the request, because leaving fullscreen must bring back this very
             // frame, on which other checks rely.
             const CGRect before = geometry(tile);
             state(tile, true, "_NET_WM_STATE_FULLSCREEN");
             const bool covers = within(10, [&] { return geometry(tile) == CGRect(0, 0, 1600, 900); });
             // Sent even when the window never covered the screen, so a failure here does not
             // leave the tile fullscreen for later checks.
             state(tile, false, "_NET_WM_STATE_FULLSCREEN");
             return covers && within(10, [&] { return geometry(tile) == before; });
         }},
        {"_NET_WM_STATE_HIDDEN",
         [&] {
             state(palette, true, "_NET_WM_STATE_HIDDEN");
             // Hidden is seen from both sides: the server no longer shows the window, while the
             // desk still knows it as a client and records it as minimized.
             const bool hid = within(10, [&] { return !viewable(palette) && client(palette) && client(palette)->minimized; });
             state(palette, false, "_NET_WM_STATE_HIDDEN");
             return hid && within(10, [&] { return viewable(palette); });
         }},
        {"_NET_WM_STATE_MODAL",
         [&] {
             // The relation is checked at both ends: the parent counts its one sheet, and the
             // sheet is itself modal with a dialog's subrole.
             auto parent = desk_->clientWindow(tile);
             auto modal = desk_->clientWindow(sheet);
             return parent && parent->sheets == 1 && modal && modal->modal && modal->subrole == "AXDialog";
         }},
        {"_NET_WM_STATE_ABOVE",
         [&] {
             // Kept over the other tiles, however recently one of them came forward.
             const uint32_t other = openClient({"--title", "other"});
             state(tile, true, "_NET_WM_STATE_ABOVE");
             message(other, "_NET_ACTIVE_WINDOW", {2});
             // Waiting for the other tile to be active shows that its activation was handled, so
             // the tile being higher is not just the state before it.
             const bool above = other && within(10, [&] {
                 return hasState(tile, "_NET_WM_STATE_ABOVE") && activeWindow() == other && place(tile) > place(other);
             });
             state(tile, false, "_NET_WM_STATE_ABOVE");
             // Activated again after the state is dropped, so that the other tile has a reason to
             // rise over this one.
             message(other, "_NET_ACTIVE_WINDOW", {2});
             return above && within(10, [&] { return !hasState(tile, "_NET_WM_STATE_ABOVE") && place(tile) < place(other); });
         }},
        {"_NET_WM_STATE_DEMANDS_ATTENTION",
         [&] {
             // The focus goes to the palette first, because a focused window's ask ends at once
             // and could not be observed.
             message(palette, "_NET_ACTIVE_WINDOW", {2});
             if (!within(10, [&] { return activeWindow() == palette; })) return false;
             state(tile, true, "_NET_WM_STATE_DEMANDS_ATTENTION");
             const bool asks = within(10, [&] { return hasState(tile, "_NET_WM_STATE_DEMANDS_ATTENTION") && desk_->clientWindow(tile)->attention; });
             // Focused, it has the user: the ask ends.
             message(tile, "_NET_ACTIVE_WINDOW", {2});
             return asks && within(10, [&] { return !hasState(tile, "_NET_WM_STATE_DEMANDS_ATTENTION") && !desk_->clientWindow(tile)->attention; });
         }},
        {"_NET_WM_STATE_FOCUSED",
         [&] {
             message(palette, "_NET_ACTIVE_WINDOW", {2});
             return within(10, [&] {
                 return hasState(palette, "_NET_WM_STATE_FOCUSED") && !hasState(tile, "_NET_WM_STATE_FOCUSED") &&
                        !hasState(sheet, "_NET_WM_STATE_FOCUSED");
             });
         }},
        {"_NET_CLOSE_WINDOW",
         [&] {
             const uint32_t closing = openClient({"--title", "closing"});
             // This message carries a timestamp first, 0 here, and the source second, unlike
             // _NET_ACTIVE_WINDOW, where the source comes first.
             message(closing, "_NET_CLOSE_WINDOW", {0, 2});
             return closing && within(10, [&] { return !managed(closing); });
         }},
        {"_NET_MOVERESIZE_WINDOW",
         [&] {
             // Gravity static, x and y given: the floating palette goes there; the tile keeps its slot.
             message(palette, "_NET_MOVERESIZE_WINDOW", {10u | (1u << 8) | (1u << 9), 420, 330});
             // The first word is 10 + 256 + 512 = 778: gravity in the low byte, then bits 8 and 9
             // for x and y. The width and height bits are unset, so the zeros in the last two
             // words ask for no size.
             message(tile, "_NET_MOVERESIZE_WINDOW", {10u | (1u << 8) | (1u << 9), 420, 330});
             // The tile's origin (0, 30) is the one given with setClientFrame at the start.
             return within(10, [&] { return geometry(palette).origin == CGPoint(420, 330); }) &&
                    geometry(tile).origin == CGPoint(0, 30);
         }},
        {"_NET_WM_MOVERESIZE", elsewhere("X11Drags.AHeaderBarDragMovesAndResizesAFloatUntilTheButtonComesUp")},
        {"_NET_WM_VISIBLE_NAME", elsewhere("X11Rail.TwoWindowsOfOneApplicationShowTheirOwnTitles")},
        {"_NET_WM_PING", elsewhere("X11Accessibility.AClientThatStopsAnsweringPingsIsHungAndOneThatAnswersIsNot")},
        {"_NET_WM_WINDOW_TYPE",
         [&] {
             auto p = desk_->clientWindow(palette);
             return p && p->subrole == "AXFloatingWindow" && desk_->clientWindow(tile)->subrole == "AXStandardWindow";
         }},
        {"_NET_WM_STRUT", elsewhere("X11Displays.ASecondMonitorComesAndGoesWithThePrimaryFirst")},
        {"_NET_WM_STRUT_PARTIAL", elsewhere("X11Displays.ASecondMonitorComesAndGoesWithThePrimaryFirst")},
        // The workspaces are vorn's: their desktops are published and followed by the program.
        {"_NET_NUMBER_OF_DESKTOPS", elsewhere("X11Desktops.WmctrlAndXdotoolSeeSwitchAndMoveTheNineWorkspacesAndHiddenOnesAreUnmapped")},
        {"_NET_CURRENT_DESKTOP", elsewhere("X11Desktops.WmctrlAndXdotoolSeeSwitchAndMoveTheNineWorkspacesAndHiddenOnesAreUnmapped")},
        {"_NET_WM_DESKTOP", elsewhere("X11Desktops.ATileSentToADesktopOfAnotherDisplayGoesToThatDisplaysWorkspace")},
        {"_NET_DESKTOP_NAMES", elsewhere("X11Desktops.TwoMonitorsAreEighteenDesktopsEachDisplaysOwn")},
        {"_NET_DESKTOP_VIEWPORT", elsewhere("X11Desktops.TwoMonitorsAreEighteenDesktopsEachDisplaysOwn")},
        {"_NET_SHOWING_DESKTOP", elsewhere("X11Desktops.WmctrlShowsTheDesktopAndBringsTheWindowsBack")},
    };

    // Each window type it tells apart: a client of that type is managed (or left to place itself) and
    // shows the subrole its kind gives.
    for (const char* type : x11::WindowKind::knownTypes())
        honoured[type] = [&, type] {
            // The expectation comes from classify, so changing a type's kind changes what is asked
            // of the desk here. The type is captured by copy because the check runs after the loop
            // has ended.
            const auto kind = x11::WindowKind::classify({type}, false);
            // "_NET_WM_WINDOW_TYPE_UTILITY" becomes "UTILITY", the form the test client takes.
            const std::string suffix = std::string(type).substr(std::string("_NET_WM_WINDOW_TYPE_").size());
            clients_.push_back(server_->start({std::string(VORN_BIN_DIR) + "/x11_test_client", "--type", suffix, "--size", "120x80"}, true));
            auto line = clients_.back()->firstLine();
            // The client's first line is parsed as its window id in hexadecimal. No line, or one
            // that is no number, gives 0 and fails the check.
            const uint32_t w = line ? uint32_t(std::strtoul(line->c_str(), nullptr, 16)) : 0;
            return w && within(10, [&] {
                // Managed must match in both directions: a type that places itself fails if the
                // desk takes it over. Its subrole is then not looked at.
                if (!viewable(w) || managed(w) != kind.managed) return false;
                auto c = desk_->clientWindow(w);
                return !kind.managed || (c && c->subrole == kind.subrole);
            });
        };

    std::set<std::string> listedNames;
    for (uint32_t a : words(root_, "_NET_SUPPORTED")) {
        auto* r = xcb_get_atom_name_reply(own_, xcb_get_atom_name(own_, a), nullptr);
        // The name in the reply has no terminating zero, so its length has to be passed along.
        if (r) listedNames.insert(std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))));
        std::free(r);
    }
    // EXPECT rather than ASSERT lets every row report in one run. A check runs even when its hint
    // is not listed.
    for (const auto& [name, check] : honoured) {
        EXPECT_TRUE(listedNames.count(name)) << name << " is honoured but not listed";
        EXPECT_TRUE(check()) << name << " is listed but not honoured";
    }
    for (const auto& name : listedNames) EXPECT_TRUE(honoured.count(name)) << name << " is listed with no check";
}

}  // namespace
}  // namespace vorn::test
