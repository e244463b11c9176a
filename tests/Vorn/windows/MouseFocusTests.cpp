// Mouse focus on a started manager: the pointer comes to rest over a window and its moves decide,
// through the holds, whether focus moves there; a hold of a moment is looked at again once it is
// over, and a still pointer leaves nothing scheduled.
#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/PointerMoves.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/MouseFocus.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

// FocusTests.cpp has a fixture of the same name; the unnamed namespace keeps the two apart when
// both are linked into one program.
struct FocusDesk : ManagerDesk {
    LogCapture log;
    pid_t app = 0;
    uint32_t a = 0, b = 0;

    // The windows are opened before the manager is made, so it discovers them as it starts. Tests
    // begin with A focused. A failed assertion here leaves only this helper, not the test that
    // called it.
    void startTwoTiles() {
        app = launch("Editor");
        a = open(app, CGRect(100, 100, 500, 400), "A");
        b = open(app, CGRect(700, 100, 500, 400), "B");
        startDesk(1);
        wm->focusWindow(a, false);
        advance(*wm, 0.2);
        ASSERT_EQ(wm->focused, a);
    }
    // Asks for the present frame, since the manager may have moved the window from the one passed
    // to open().
    CGPoint centreOf(uint32_t w) {
        CGRect f = frameOf(w);
        return CGPoint{f.midX(), f.midY()};
    }
    // Moves the pointer and lets the poll look at it a few times.
    void rest(CGPoint p) {
        desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, p, kCGMouseButtonLeft));
        desk->waitEventsRouted();
        // 0.3 s in steps of 0.025 s: several short turns in place of one jump, so that a move held
        // for a moment can be looked at again within the same call.
        advance(*wm, 0.3, 0.025);
    }
    // Needs startTwoTiles() first, because "Editor" reuses its pid; another owner is launched as a
    // new application. Returns 0 if the desk opens no window.
    uint32_t extra(int layer, CGRect frame, const std::string& owner = "Editor") {
        pid_t pid = owner == "Editor" ? app : launch(owner);
        DeskWindow w;
        w.pid = pid;
        w.layer = layer;
        w.bounds = frame;
        w.chrome = true;  // no Accessibility window: never managed
        return desk->openWindow(w).value_or(0);
    }
};

using MouseFocusTest = FocusDesk;

TEST_F(MouseFocusTest, RestingOnATileFocusesItWithoutRaising) {
    startTwoTiles();
    rest(centreOf(b));
    EXPECT_EQ(wm->focused, b);
    EXPECT_EQ(desk->frontmost(), std::optional<pid_t>(app));
}

TEST_F(MouseFocusTest, HoldsOfTheDecisionTable) {
    startTwoTiles();
    // Each hold is set and released by hand on the manager's own state, so one loop can check both
    // that it keeps focus on A and that releasing it lets focus go to B.
    struct Hold {
        const char* what;
        std::function<void()> set;
        std::function<void()> clear;
    };
    // A default tween is enough: its presence in the map is what holds, and 999 is just a key for
    // it.
    Animator::Tween still;
    std::vector<Hold> holds = {
        {"off", [&] { wm->mouseFocus->mouseFocusOn = false; }, [&] { wm->mouseFocus->mouseFocusOn = true; }},
        {"tweens in flight", [&] { wm->animator->tweens[999] = still; }, [&] { wm->animator->tweens.clear(); }},
        {"ring open", [&] { wm->mouseFocus->ringOpen = true; }, [&] { wm->mouseFocus->ringOpen = false; }},
        {"modal", [&] { wm->mouseFocus->modalPresent = true; }, [&] { wm->mouseFocus->modalPresent = false; }},
        {"console list", [&] { wm->mouseFocus->consoleListRect = [](Point) { return std::optional<Rect>(Rect{0, 0, 5000, 5000}); }; },
         [&] { wm->mouseFocus->consoleListRect = nullptr; }},
    };
    CGPoint onA = centreOf(a), onB = centreOf(b);
    for (const auto& hold : holds) {
        // The previous round ended over B, so the pointer goes back to A first; otherwise the
        // later move to B would be no real move.
        rest(onA);
        wm->focusWindow(a, false);
        advance(*wm, 0.2);
        ASSERT_EQ(wm->focused, a) << hold.what;
        hold.set();
        rest(onB);
        EXPECT_EQ(wm->focused, a) << hold.what;
        hold.clear();
        // 10 points further on, because the pointer already rests on B and a move of up to 3
        // points is ignored.
        rest(CGPoint{onB.x + 10, onB.y});
        EXPECT_EQ(wm->focused, b) << hold.what << " released";
    }
}

TEST_F(MouseFocusTest, KeyboardStepAndSmallMovesKeepFocus) {
    startTwoTiles();
    CGPoint onB = centreOf(b);
    // Dated 0.1 s ahead, so the 0.4 s hold ends 0.5 s from now. After 0.3 s focus is still on A;
    // after 0.6 s it has gone to B with no further pointer event, which shows that the held move
    // is looked at again.
    wm->mouseFocus->lastKeyboardFocusAt = clock->now() + 0.1;
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, onB, kCGMouseButtonLeft));
    desk->waitEventsRouted();
    advance(*wm, 0.3, 0.025);
    EXPECT_EQ(wm->focused, a) << "0.4 s after a keyboard step";
    advance(*wm, 0.3, 0.025);
    EXPECT_EQ(wm->focused, b);

    // Within 3 points (x plus y) of the stored position nothing moves.
    wm->focusWindow(a, false);
    advance(*wm, 0.2);
    // 1 + 2 = 3 is still within the limit. The next point is 3 + 2 = 5 from the stored position
    // but only 2 from this one, so it moves focus only because an ignored move does not replace
    // the stored position.
    rest(CGPoint{onB.x + 1, onB.y + 2});
    EXPECT_EQ(wm->focused, a);
    rest(CGPoint{onB.x + 3, onB.y + 2});
    EXPECT_EQ(wm->focused, b);
}

TEST_F(MouseFocusTest, OverlaysKeepFocusWhereItIs) {
    startTwoTiles();
    CGPoint onB = centreOf(b);
    // The two small windows sit in a corner, away from the pointer, and hold by being on screen at
    // all; the third covers the whole area.
    struct Case {
        const char* what;
        int layer;
        CGRect frame;
        std::string owner;
    } cases[] = {
        {"pop-up menu anywhere", 101, CGRect(1300, 800, 100, 80), "Editor"},
        {"authentication agent", 3, CGRect(1300, 800, 100, 80), "SecurityAgent"},
        {"frontmost large overlay", 1000, CGRect(0, 0, 1440, 900), "Editor"},
    };
    int step = 0;
    for (const auto& c : cases) {
        uint32_t over = extra(c.layer, c.frame, c.owner);
        // Puts Editor in front for each case. The third depends on it, as its overlay has to
        // belong to the frontmost application.
        desk->activate(app);
        // `step` grows with each rest, from 10 to 60 points over the three cases, so each one is a
        // move of 10 points and clears the 3 point limit.
        rest(CGPoint{onB.x + 10.0 * ++step, onB.y});
        EXPECT_EQ(wm->focused, a) << c.what;
        desk->closeWindow(over);
        rest(CGPoint{onB.x + 10.0 * ++step, onB.y});
        EXPECT_EQ(wm->focused, b) << c.what << " gone";
        // Focus goes back to A while the pointer stays still over B, ready for the next case.
        wm->focusWindow(a, false);
        advance(*wm, 0.2);
    }
}

TEST_F(MouseFocusTest, FloatsFocusedWithoutRaiseAndAHalfCoveringFloatHolds) {
    startTwoTiles();
    // An exempt application's window floats; put it over B's top-left corner, in front.
    wm->exemptApps.insert("com.example.Panel");
    // Launched after its bundle id was exempted, so the window is already a float when the manager
    // first meets it.
    pid_t panel = launch("Panel");
    uint32_t f = open(panel, CGRect(800, 150, 200, 200), "Float");
    advance(*wm, 1);
    ASSERT_TRUE(wm->windows.count(f));
    ASSERT_TRUE(wm->windows.at(f).floating);
    CGRect tile = frameOf(b);
    // The float covers 10 to 210 points from the tile's top-left corner. The point 20 points in
    // from the opposite corner is therefore over B alone, and the one at 100, 100 is on the float.
    desk->setFrameByApplication(f, CGRect(tile.minX() + 10, tile.minY() + 10, 200, 200));
    desk->raiseWindow(f);
    wm->focusWindow(a, false);
    advance(*wm, 0.3);
    ASSERT_EQ(wm->focused, a);
    // Over B beside the float: held, logged once.
    CGPoint beside{tile.maxX() - 20, tile.maxY() - 20};
    rest(beside);
    rest(CGPoint{beside.x - 10, beside.y});
    EXPECT_EQ(wm->focused, a);
    // Two rests over B but one line: the hold is logged when it begins, not again for each move.
    EXPECT_EQ(log.count("⊙ Panel #" + std::to_string(f) + " is on top of Editor — leaving focus where it is"), 1u);
    // Onto the float itself: focused, and nothing raised over it.
    rest(CGPoint{tile.minX() + 100, tile.minY() + 100});
    EXPECT_EQ(wm->focused, f);
    // The desk lists its windows from the front, so the float is still the topmost one.
    EXPECT_EQ(desk->windows().front().number, f);
}

TEST_F(MouseFocusTest, StartingAgainReplacesTheWatchAndAStillPointerLeavesNothingScheduled) {
    startTwoTiles();
    // Kept only to compare addresses. start() replaces the object, so this pointer must not be
    // followed afterwards.
    const PointerMoves* first = wm->mouseFocus->pointerMoves.get();
    ASSERT_TRUE(first && first->listening());
    wm->mouseFocus->start();
    ASSERT_TRUE(wm->mouseFocus->pointerMoves && wm->mouseFocus->pointerMoves->listening());
    EXPECT_NE(wm->mouseFocus->pointerMoves.get(), first);
    rest(centreOf(b));
    EXPECT_EQ(wm->focused, b);
    // Moves that came too soon were looked at again; once the pointer is still, nothing waits.
    advance(*wm, 0.2);
    // 0 means that no further look is scheduled.
    EXPECT_EQ(wm->mouseFocus->mouseTimer, 0u);
}

TEST_F(MouseFocusTest, ModalStateIsReadOnTheActor) {
    startTwoTiles();
    desk->activate(app);
    desk->setSheets(a, 1);
    wm->mouseFocus->refreshModalState();
    // refreshModalState() only asks. The flag changes once the loop has turned and the answer is
    // in, so code that reads it right after the call still sees the old state.
    EXPECT_FALSE(wm->mouseFocus->modalPresent) << "the answer comes back later, from the actor";
    advance(*wm, 0.1);
    EXPECT_TRUE(wm->mouseFocus->modalPresent);
    EXPECT_TRUE(log.has("focus: modal on screen — mouse focus held"));
    desk->setSheets(a, 0);
    wm->mouseFocus->refreshModalState();
    advance(*wm, 0.1);
    EXPECT_FALSE(wm->mouseFocus->modalPresent);
    EXPECT_TRUE(log.has("focus: modal gone — mouse focus resumed"));
}

}  // namespace
}  // namespace vorn::test
