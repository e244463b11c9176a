// Workspaces and parking on a simulated desk: switching parks the old workspace's tiles and floats at the
// display's parking corner, re-parking a window that keeps coming back, following focus to a hidden
// workspace, the home collapse and moving the focused tile.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/tiling/VornWindowsHome.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/MouseFocus.h"
#include "VornCore/layout/Park.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

// Keeps published events in publishing order for the tests to read back. It reports a subscriber,
// so code that asks before publishing still publishes.
struct Recorder : EventPublisher {
    std::vector<EventStream::Event> events;
    bool hasSubscribers() const override { return true; }
    void publish(const EventStream::Event& event) override { events.push_back(event); }
};

// Fixture for the tests below. Windows are launched and opened first, then startManager runs. The
// helpers that go through wm (settle, displayOf, putOn) need a manager to exist, so they come
// after it.
struct WorkspaceDesk : ManagerDesk {
    // Shared with the manager, which receives the same pointer in startManager. The test can
    // therefore read or clear the events while the manager goes on publishing into them.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    LogCapture log;

    void startManager() {
        startDesk(1.0, [this](WindowManager& manager) { manager.events = recorder; });
    }
    void settle(double seconds = 1.0) { advance(*wm, seconds); }
    // Both lookups use at(), so an id the manager does not hold throws instead of quietly adding
    // an empty entry.
    DisplayState& displayOf(WindowID id) { return *wm->displays.at(wm->windows.at(id).display); }
    // Moves a managed tile into another workspace of its display, as a rule or a move would.
    void putOn(WindowID id, int workspace) {
        DisplayState& d = displayOf(id);
        // The id is removed from every workspace of the display before the insert, so it ends up
        // in one tree whatever its previous place was. The workspace argument is a zero-based
        // index and must lie within d.spaces.
        for (auto& space : d.spaces) space->tree.remove(id);
        d.spaces[size_t(workspace)]->tree.insert(id);
        // The record has to agree with the tree. Nothing here switches the view or sets a frame.
        wm->windows.at(id).workspace = workspace;
    }
    Rect rect(const CGRect& r) const { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }
    Rect visible(const DisplayState& d) const { return rect(d.visible); }
    std::vector<EventStream::Event> eventsOf(const std::string& type) const {
        // Returns copies, so the result stays valid after recorder->events is cleared.
        std::vector<EventStream::Event> out;
        for (const auto& e : recorder->events)
            if (e.type == type) out.push_back(e);
        return out;
    }
};

using WorkspacesTest = WorkspaceDesk;
using ParkingTest = WorkspaceDesk;

TEST_F(WorkspacesTest, SwitchParksTheOldTilesAndFloatsAndBringsThemBack) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(700, 100, 500, 400));
    uint32_t f = open(app, CGRect(300, 300, 300, 200));
    uint32_t e = open(app, CGRect(350, 350, 300, 200));
    startManager();
    ASSERT_EQ(wm->windows.size(), 4u);
    // The third window floats, as the float rule would leave it, the fourth is exempt: taken out of
    // the tree.
    DisplayState& d = displayOf(a);
    // Leaving the tree and setting the flags go together: a window still in the tree would keep
    // its slot in the layout, and the frames compared later would be those of a tile.
    d.currentSpace().tree.remove(f);
    d.currentSpace().tree.remove(e);
    wm->windows.at(f).floating = true;
    wm->windows.at(e).floating = true;
    wm->windows.at(e).exempt = true;
    // Gives the layout time to close up around the two remaining tiles before the reference frames
    // are taken.
    settle();
    const CGRect floatFrame = frameOf(f), exemptFrame = frameOf(e);
    // Events and log lines from the start are dropped, so the counts below cover the switch alone.
    recorder->events.clear();
    log.take();

    // The argument is a zero-based index while the log and the event count from one: index 3 is
    // reported as workspace 4, and the start at index 0 as 1.
    wm->workspaces->switchWorkspace(3);
    settle();
    EXPECT_EQ(d.current, 3);
    const Rect v = visible(d);
    for (uint32_t id : {a, b}) {
        CGRect r = frameOf(id);
        // A parked window keeps one point inside the visible frame in each direction. With a
        // visible frame ending at x = 1440, its left edge would be at 1439.
        EXPECT_EQ(r.origin.x, v.maxX() - 1) << id;
        EXPECT_EQ(r.origin.y, v.maxY() - 1) << id;
        // That one-point corner must not count as drift, or a correctly parked window would be
        // parked again on the next check.
        EXPECT_FALSE(Park::hasDrifted(rect(r), v)) << id;
    }
    EXPECT_EQ(frameOf(f).origin, CGPoint(v.maxX() - 1, v.maxY() - 1)) << "the float goes with its workspace";
    EXPECT_EQ(frameOf(f).size, floatFrame.size);
    EXPECT_EQ(frameOf(e), exemptFrame) << "an exempt window floats over every workspace";
    EXPECT_EQ(wm->focused, std::nullopt) << "an empty workspace focuses nothing";
    auto lines = log.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "workspace → 4 on " + d.key), lines.end()) << log.dump();
    auto ws = eventsOf("workspace");
    ASSERT_EQ(ws.size(), 1u);
    EXPECT_EQ(ws[0].data, (EventStream::Data{{"from", int64_t(1)}, {"to", int64_t(4)}, {"display", d.key}}));
    // settle ran for 1.0 s after the switch, so loop.now() - 1.0 is the moment of the switch, and
    // the quiet time must last at least 0.8 s from there.
    EXPECT_GE(wm->workspaces->followQuietUntil, loop.now() - 1.0 + 0.8);

    // Back: the tiles return to their slots, the float to where it was, and the first tile takes focus.
    wm->workspaces->switchWorkspace(0);
    settle();
    // hasDrifted serves here as the test for being back on screen: the same call was false for
    // these windows while they were parked.
    EXPECT_TRUE(Park::hasDrifted(rect(frameOf(a)), v));
    EXPECT_TRUE(Park::hasDrifted(rect(frameOf(b)), v));
    EXPECT_EQ(frameOf(f), floatFrame);
    EXPECT_EQ(wm->focused, d.spaces[0]->tree.ids().front());
}

TEST_F(WorkspacesTest, SwitchesThatDoNothing) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    startManager();
    DisplayState& d = *wm->displays.begin()->second;
    recorder->events.clear();
    log.take();
    // Taken after the start, so a save made by one of the refused switches would show up as a
    // difference.
    const int persists = wm->persistCount();
    // 0 is the workspace already shown; -1, 9 and 12 are outside the range a switch accepts.
    for (int n : {0, -1, 9, 12}) wm->workspaces->switchWorkspace(n);
    settle();
    EXPECT_EQ(d.current, 0);
    EXPECT_TRUE(eventsOf("workspace").empty());
    EXPECT_EQ(log.count("workspace →"), 0u);
    EXPECT_EQ(wm->persistCount(), persists);
}

// The corner depends on the neighbours. The left display of two has another one at its right edge,
// so its windows go out past the left edge; the upper of two stacked has one below, so they go out
// past the top.
TEST_F(ParkingTest, CornersOfSideBySideAndStackedDisplays) {
    struct Case {
        const char* name;
        std::vector<CGRect> frames;
        // Which display's windows are parked, and where their top-left corner must land relative
        // to its visible frame: the right or the left edge, the bottom or the top edge.
        size_t display;
        bool right, bottom;
    };
    const Case cases[] = {
        {"left of two side by side", {CGRect(0, 0, 1440, 900), CGRect(1440, 0, 1920, 1080)}, 0, false, true},
        {"right of two side by side", {CGRect(0, 0, 1440, 900), CGRect(1440, 0, 1920, 1080)}, 1, true, true},
        {"upper of two stacked", {CGRect(0, 0, 1440, 900), CGRect(0, 900, 1440, 900)}, 0, true, false},
        {"lower of two stacked", {CGRect(0, 0, 1440, 900), CGRect(0, 900, 1440, 900)}, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DeskDisplay> displays;
        for (size_t i = 0; i < c.frames.size(); ++i) displays.push_back(display(uint32_t(i + 1), c.frames[i]));
        // The new display set is delivered before a window is opened or a manager started, so both
        // see the layout of this case.
        desk->setDisplays(displays);
        loop.drain();
        // c is a reference into cases, so the pointer difference is the index of the case and
        // gives App0, App1 and so on.
        pid_t app = launch(std::string("App") + std::to_string(&c - cases));
        const CGRect& at = c.frames[c.display];
        // Opened 100 points inside the chosen display, which makes that display the window's own.
        uint32_t w = open(app, CGRect(at.origin.x + 100, at.origin.y + 100, 600, 400));
        startManager();
        ASSERT_TRUE(wm->windows.count(w));
        DisplayState& d = displayOf(w);
        // switchWorkspace is given no display, so the window under test is made the focused one
        // before the call.
        desk->activate(app);
        wm->setFocused(w);
        wm->workspaces->switchWorkspace(2);
        settle();
        const Rect v = visible(d), r = rect(frameOf(w));
        // The right and bottom corners depend only on the visible frame, but the left and top ones
        // need the window's size as well. A window 600 wide beside a visible frame starting at x =
        // 0 would be at 0 + 1 - 600 = -599. The size is read back from the desk, since tiling may
        // have changed it.
        EXPECT_EQ(r.x, c.right ? v.maxX() - 1 : v.minX() + 1 - r.w);
        EXPECT_EQ(r.y, c.bottom ? v.maxY() - 1 : v.minY() + 1 - r.h);
        std::vector<Rect> all = wm->workspaces->visibleFrames();
        // Adds up the window's share on each display and turns it into an area. The parked corner
        // alone is 1 by 1 point, about 1.0 in total. A single row of a 600-point window reaching
        // onto a neighbour would add 600 and fail the limit.
        double covered = 0;
        for (const Rect& o : all) covered += Park::onScreenFraction(r, o);
        EXPECT_LT(covered * r.w * r.h, 2.0) << "a sliver of a point, on no other display";
        // The manager goes first, so it does not react to the application ending, and the next
        // case starts a new one on its own displays.
        wm.reset();
        desk->terminate(app);
        loop.drain();
    }
}

TEST_F(ParkingTest, ReparksFiveTimesThenGivesUp) {
    pid_t app = launch("Sticky");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(700, 100, 500, 400));
    startManager();
    // The health pass would read the real frame and judge it itself: the reads here are scripted.
    loop.cancel(wm->reconcileTimer);
    // Index 1 is workspace 2, which is hidden while index 0 is shown, so a frame on screen is
    // wrong for this window.
    putOn(b, 1);
    DisplayState& d = displayOf(b);
    // A copy taken after putOn, so it carries the new workspace number that the log lines name.
    const Managed record = wm->windows.at(b);
    const Rect back{200, 200, 500, 400};  // wholly on screen
    log.take();

    // The sequence of reads: time step before the read, whether the frame is back on screen.
    struct Read {
        double after;
        bool drifted;
        const char* expected;  // the line logged, or "" for none
    };
    // The 0.05 s settle after each read counts too. The second read comes 1.05 s after try 1 and
    // is too early; the third comes at 1.05 + 0.05 + 0.6 = 1.70 s and is allowed. Five tries are
    // made, the sixth allowed read gives up, and later reads stay silent.
    const Read reads[] = {
        {0, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 1)"},
        {1.0, true, ""},  // within 1.5 s of the last try
        {0.6, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 2)"},
        {1.5, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 3)"},
        {1.5, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 4)"},
        {1.5, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 5)"},
        {1.5, true, "⇱ Sticky #B will not stay parked — leaving it where it insists on being"},
        {1.5, true, ""},
        {1.5, true, ""},
    };
    for (const auto& r : reads) {
        loop.advance(r.after);
        // Called directly with the scripted frame, so the result does not depend on where the
        // simulated window really is.
        wm->healing->enforcePark(b, record, d, back);
        settle(0.05);
        auto lines = log.take();
        std::string expected = r.expected;
        // Window numbers are known only at run time, so #B in the table is replaced by the real
        // one. An empty expectation has no match and stays empty.
        if (auto at = expected.find("#B"); at != std::string::npos) expected.replace(at, 2, "#" + std::to_string(b));
        if (expected.empty()) {
            // Both the re-park line and the giving-up line carry this sign, so neither may appear
            // on a silent read.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("⇱") != std::string::npos; }), 0)
                << "after " << r.after;
        } else {
            EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << log.dump();
        }
    }
    EXPECT_TRUE(wm->healing->parkGaveUp.count(b));
    // A read that finds it parked again clears everything; it may be re-parked once more later.
    wm->healing->enforcePark(b, record, d, Rect{visible(d).maxX() - 1, visible(d).maxY() - 1, 500, 400});
    EXPECT_FALSE(wm->healing->parkGaveUp.count(b));
    EXPECT_FALSE(wm->healing->parkStrikes.count(b));
    EXPECT_FALSE(wm->healing->parkLastTry.count(b));
    wm->healing->enforcePark(b, record, d, back);
    // Counting starts again at 1 after a good read; the five earlier tries no longer weigh against
    // the window.
    EXPECT_EQ(wm->healing->parkStrikes.at(b), 1);
    (void)a;
}

TEST_F(WorkspacesTest, FollowSwitchesToTheFocusedWindowsWorkspace) {
    pid_t editor = launch("Editor");
    pid_t other = launch("Other");
    uint32_t a = open(editor, CGRect(100, 100, 500, 400));
    uint32_t b = open(editor, CGRect(700, 100, 500, 400));
    uint32_t c = open(other, CGRect(300, 300, 500, 400));
    startManager();
    putOn(b, 2);
    DisplayState& d = displayOf(b);
    desk->activate(editor);
    loop.advance(1.0);  // past any quiet time of the start

    // Within 0.8 s of a switch focus does not pull the view.
    wm->workspaces->switchWorkspace(1);
    // Going away and back leaves workspace 1 in view but starts a fresh quiet time.
    wm->workspaces->switchWorkspace(0);
    settle(0.1);
    wm->setFocused(b);
    // Asked about 0.1 s after the switch. Even with the 0.15 s delay the decision falls near 0.25
    // s, well inside the 0.8 s.
    wm->workspaces->followToWorkspace(b);
    settle(0.3);
    EXPECT_EQ(d.current, 0) << "quiet after a switch";

    // Under the open status menu: logged, and the view stays.
    settle(1.0);
    // The second of settling before this has outlasted the quiet time, so the open menu is what
    // holds the view.
    wm->workspaces->vornMenuOpen = true;
    log.take();
    wm->setFocused(b);
    wm->workspaces->followToWorkspace(b);
    settle(0.3);
    EXPECT_EQ(d.current, 0);
    EXPECT_EQ(log.count("follow: Editor #" + std::to_string(b) + " came forward under the VORN menu — staying on workspace 1"), 1u);
    wm->workspaces->vornMenuOpen = false;

    // Another application came forward within the 0.15 s: no switch.
    wm->setFocused(b);
    wm->workspaces->followToWorkspace(b);
    // Activated after the follow was requested but before its delay ran out, so the follow has to
    // check the frontmost application when it fires, not when it is asked.
    desk->activate(other);
    settle(0.3);
    EXPECT_EQ(d.current, 0);

    // An exempt window floats over every workspace: focusing it never switches.
    wm->windows.at(c).floating = true;
    wm->windows.at(c).exempt = true;
    // A workspace other than the shown one, with the window's own application in front since the
    // last step. The exempt flag is then what must prevent the switch.
    wm->windows.at(c).workspace = 4;
    d.spaces[0]->tree.remove(c);
    wm->setFocused(c);
    wm->workspaces->followToWorkspace(c);
    settle(0.3);
    EXPECT_EQ(d.current, 0) << "a focused exempt window is not followed";

    // The application came forward with another of its windows focused (the one clicked, or one
    // it just opened): the window noted before is not followed.
    desk->focusWindow(a);
    settle(0.3);
    wm->setFocused(b);
    wm->workspaces->followToWorkspace(b);
    settle(0.3);
    EXPECT_EQ(d.current, 0) << "the application's focus is on a window in sight";

    // The plain case: the application's focus is on the hidden window.
    desk->focusWindow(b);
    // Manager and desk now agree on b; in the step before, the desk's focus was on a.
    wm->setFocused(b);
    wm->workspaces->followToWorkspace(b);
    loop.advance(0.1);
    EXPECT_EQ(d.current, 0) << "not before 0.15 s";
    // Brings the total to 0.3 s after the request, past the 0.15 s delay.
    settle(0.2);
    EXPECT_EQ(d.current, 2);
    EXPECT_GE(log.count("follow: Editor #" + std::to_string(b) + " came forward → workspace 3"), 1u) << log.dump();
    EXPECT_EQ(wm->focused, b);
    (void)a;
}

TEST_F(WorkspacesTest, FollowSwitchesOnlyTheWindowsOwnDisplay) {
    desk->setDisplays({display(1, CGRect(0, 0, 1440, 900)), display(2, CGRect(1440, 0, 1920, 1080))});
    loop.drain();
    pid_t left = launch("Left");
    pid_t right = launch("Right");
    uint32_t l1 = open(left, CGRect(100, 100, 500, 400));
    uint32_t l2 = open(left, CGRect(600, 100, 500, 400));
    uint32_t r1 = open(right, CGRect(1600, 100, 500, 400));
    startManager();
    // The pointer only marks a display here; focus must not follow it.
    wm->mouseFocus->mouseFocusOn = false;
    // l2 is hidden on its own display, so following it has to change ld and nothing else.
    putOn(l2, 5);
    DisplayState& ld = displayOf(l1);
    DisplayState& rd = displayOf(r1);
    ASSERT_NE(&ld, &rd);
    // Set directly, without a switch, to give the right display a value that an unwanted switch
    // would visibly change.
    rd.current = 3;
    loop.advance(1.0);
    // x = 2000 lies on the second display, which spans 1440 to 3360, while the focused window
    // belongs to the first.
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{2000, 500}, kCGMouseButtonLeft));
    desk->waitEventsRouted();
    desk->activate(left);
    wm->setFocused(l2);
    wm->workspaces->followToWorkspace(l2);
    settle(0.3);
    EXPECT_EQ(ld.current, 5);
    EXPECT_EQ(rd.current, 3) << "the pointer's display keeps its workspace";
}

TEST_F(WorkspacesTest, HomeCollapseTakesTheFirstNonEmptyWorkspace) {
    pid_t app = launch("Editor");
    uint32_t w1 = open(app, CGRect(100, 100, 400, 300));
    uint32_t w2 = open(app, CGRect(600, 100, 400, 300));
    uint32_t w3 = open(app, CGRect(100, 500, 400, 300));
    startManager();
    DisplayState& d = displayOf(w1);
    // These moves empty workspace 1 and leave tiles at indexes 2 and 4, so the collapse has two
    // candidates and must take the lower one.
    putOn(w1, 2);
    putOn(w2, 2);
    putOn(w3, 4);
    WorkspaceState& three = *d.spaces[2];
    // The layout settings are given distinctive values before the collapse, so a setting that
    // fails to travel with the windows shows up below.
    three.layoutKind = LayoutKind::masterCenter;
    three.master.setLeftFrac(0.1);
    three.master.centre = {w2};
    three.master.setWeight(w1, 1.5);
    three.master.centreStacked = true;
    three.master.centreStackedBy = w2;
    three.master.maxCentreColumns = 2;
    three.tree.adjustRatio(w1, 0.3);
    // Taken after the ratio change, so the comparison covers the adjusted ratio and not just the
    // order of the windows.
    auto shape = three.tree.snapshot();
    d.current = 2;
    log.take();

    EXPECT_TRUE(wm->workspaces->collapseToHome(d, "close emptied workspace 1"));
    EXPECT_EQ(d.spaces[0]->tree.ids(), (std::vector<WindowID>{w1, w2}));
    EXPECT_EQ(d.spaces[0]->tree.snapshot(), shape) << "shape and ratios move with the windows";
    EXPECT_EQ(d.spaces[0]->layoutKind, LayoutKind::masterCenter);
    EXPECT_LE(d.spaces[0]->master.leftFrac(), 0.1) << "the layout pass may only pull the side back";
    EXPECT_EQ(d.spaces[0]->master.centre, std::set<WindowID>{w2});
    EXPECT_DOUBLE_EQ(d.spaces[0]->master.weights().at(w1), 1.5);
    EXPECT_TRUE(d.spaces[0]->master.centreStacked);
    EXPECT_EQ(d.spaces[0]->master.maxCentreColumns, 2);
    // The source must be left empty and reset; otherwise old weights or centre members would apply
    // to windows placed there later.
    EXPECT_TRUE(three.tree.isEmpty());
    EXPECT_TRUE(three.master.centre.empty());
    EXPECT_TRUE(three.master.weights().empty());
    EXPECT_FALSE(three.master.centreStacked);
    EXPECT_EQ(d.spaces[4]->tree.ids(), std::vector<WindowID>{w3}) << "workspace 5 is left alone";
    EXPECT_EQ(wm->windows.at(w1).workspace, 0);
    EXPECT_EQ(wm->windows.at(w3).workspace, 4);
    EXPECT_EQ(d.current, 0) << "the shown workspace followed its windows";
    EXPECT_EQ(log.count("home: workspace 3 → 1 (2 window(s); close emptied workspace 1)"), 1u) << log.dump();
    EXPECT_EQ(wm->focused, w1);

    // Workspace 1 holds windows now: nothing more to do. Dormant: never.
    EXPECT_FALSE(wm->workspaces->collapseToHome(d, "again"));
    // Workspace 1 is emptied again, so that being dormant is the one thing left to stop the
    // collapse.
    putOn(w1, 6);
    putOn(w2, 6);
    wm->dormant = true;
    EXPECT_FALSE(wm->workspaces->collapseToHome(d, "dormant"));
    EXPECT_TRUE(d.spaces[0]->tree.isEmpty());
    wm->dormant = false;
}

TEST_F(WorkspacesTest, ClosingTheLastHomeTileCollapses) {
    pid_t app = launch("Editor");
    uint32_t w1 = open(app, CGRect(100, 100, 400, 300));
    uint32_t w2 = open(app, CGRect(600, 100, 400, 300));
    startManager();
    putOn(w2, 2);
    // Looked up before the close: afterwards w1 has no record and displayOf(w1) would throw.
    DisplayState& d = displayOf(w1);
    // w1 is the only tile on workspace 1, so closing it must trigger the collapse without a direct
    // call, bringing w2 over from index 2.
    desk->closeWindow(w1);
    settle();
    EXPECT_FALSE(wm->windows.count(w1));
    EXPECT_EQ(d.spaces[0]->tree.ids(), std::vector<WindowID>{w2});
    EXPECT_EQ(log.count("home: workspace 3 → 1 (1 window(s); close emptied workspace 1)"), 1u) << log.dump();
}

TEST_F(WorkspacesTest, PanelsReturningHome) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, nlohmann::json>> defaults;
        bool home;
    };
    // The stored workspace is zero-based, so 2 means workspace 3 and 0 means workspace 1. An open
    // panel counts as home when its number is 0, missing or not a number; a closed one does not
    // count, whatever its number.
    const Case cases[] = {
        {"nothing open", {}, false},
        {"bridge open, no workspace", {{"bridge.open", true}}, true},
        {"bridge open on 3", {{"bridge.open", true}, {"bridge.workspace", 2}}, false},
        {"multi open on 1", {{"multi.open", true}, {"multi.workspace", 0}}, true},
        {"multi open, workspace not a number", {{"multi.open", true}, {"multi.workspace", "two"}}, true},
        {"closed on 1", {{"bridge.open", false}, {"bridge.workspace", 0}}, false},
    };
    for (const auto& c : cases) {
        // The defaults are shared between cases, so the four keys are cleared first; a leftover
        // open flag would change the next result.
        for (const char* key : {"bridge.open", "bridge.workspace", "multi.open", "multi.workspace"})
            UserDefaults::standard().remove(key);
        for (const auto& [key, value] : c.defaults) UserDefaults::standard().setJson(key, value);
        EXPECT_EQ(vornWindowsReturnHome(), c.home) << c.name;
    }
}

TEST_F(WorkspacesTest, MoveFocusedSwapsWithTheNearestTileThatWay) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 400, 300));
    uint32_t b = open(app, CGRect(600, 100, 400, 300));
    startManager();
    DisplayState& d = displayOf(a);
    // Finding a neighbour in a direction needs tiles that have been laid out, so the start must
    // have produced an arrangement.
    ASSERT_TRUE(d.lastArrangement);
    // Left and right are taken from the tree order instead of assuming that a, opened first, has
    // the left slot.
    const std::vector<WindowID> before = d.currentSpace().tree.ids();
    const WindowID left = before[0], right = before[1];
    d.currentSpace().master.setWeight(left, 2.0);
    wm->setFocused(left);
    log.take();
    // Direction 0 is up and 3 is right, as the log lines show. With two tiles side by side, up
    // finds no neighbour and must leave the order alone.
    wm->workspaces->moveFocused(0);
    EXPECT_EQ(log.count("⇢ nothing above the focused tile"), 1u);
    EXPECT_EQ(d.currentSpace().tree.ids(), before);
    wm->workspaces->moveFocused(3);
    EXPECT_EQ(log.count("⇄ #" + std::to_string(left) + " ↔ #" + std::to_string(right) + " (nav right)"), 1u) << log.dump();
    EXPECT_EQ(d.currentSpace().tree.ids(), (std::vector<WindowID>{right, left}));
    // The swap exchanges the ids and re-keys the weight: {left: 2.0} becomes {right: 2.0}, so the
    // first slot keeps its size with the other window in it.
    EXPECT_EQ(d.currentSpace().master.weights(), (std::map<WindowID, double>{{right, 2.0}})) << "the weight stays with the slot";
}

}  // namespace
}  // namespace vorn::test
