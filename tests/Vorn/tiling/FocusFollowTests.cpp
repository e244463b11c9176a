// Following focus to a hidden workspace on a simulated desk: not within the quiet time, under the
// open status menu, for another application, an exempt window or a window the application no longer
// focuses; only on the window's own display.
#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "Vorn/windows/MouseFocus.h"
#include "tests/Vorn/tiling/WorkspaceDesk.h"

namespace vorn::test {
namespace {

using FocusFollowTest = WorkspaceDesk;

TEST_F(FocusFollowTest, FollowSwitchesToTheFocusedWindowsWorkspace) {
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
    wm->workspaces->switcher.show(1);
    wm->workspaces->switcher.show(0);
    settle(0.1);
    wm->setFocused(b);
    wm->workspaces->follow.follow(b);
    settle(0.3);
    EXPECT_EQ(d.current, 0) << "quiet after a switch";

    // Under the open status menu: logged, and the view stays.
    settle(1.0);
    wm->workspaces->follow.menuOpen = true;
    log.take();
    wm->setFocused(b);
    wm->workspaces->follow.follow(b);
    settle(0.3);
    EXPECT_EQ(d.current, 0);
    EXPECT_EQ(log.count("follow: Editor #" + std::to_string(b) + " came forward under the VORN menu — staying on workspace 1"), 1u);
    wm->workspaces->follow.menuOpen = false;

    // Another application came forward within the 0.15 s: no switch.
    wm->setFocused(b);
    wm->workspaces->follow.follow(b);
    desk->activate(other);
    settle(0.3);
    EXPECT_EQ(d.current, 0);

    // An exempt window floats over every workspace: focusing it never switches.
    wm->windows.at(c).floating = true;
    wm->windows.at(c).exempt = true;
    wm->windows.at(c).workspace = 4;
    d.spaces[0]->tree.remove(c);
    wm->setFocused(c);
    wm->workspaces->follow.follow(c);
    settle(0.3);
    EXPECT_EQ(d.current, 0) << "a focused exempt window is not followed";

    // The application came forward with another of its windows focused (the one clicked, or one
    // it just opened): the window noted before is not followed.
    desk->focusWindow(a);
    settle(0.3);
    wm->setFocused(b);
    wm->workspaces->follow.follow(b);
    settle(0.3);
    EXPECT_EQ(d.current, 0) << "the application's focus is on a window in sight";

    // The plain case: the application's focus is on the hidden window.
    desk->focusWindow(b);
    wm->setFocused(b);
    wm->workspaces->follow.follow(b);
    loop.advance(0.1);
    EXPECT_EQ(d.current, 0) << "not before 0.15 s";
    settle(0.2);
    EXPECT_EQ(d.current, 2);
    EXPECT_GE(log.count("follow: Editor #" + std::to_string(b) + " came forward → workspace 3"), 1u) << log.dump();
    EXPECT_EQ(wm->focused, b);
    (void)a;
}

TEST_F(FocusFollowTest, FollowSwitchesOnlyTheWindowsOwnDisplay) {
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
    putOn(l2, 5);
    DisplayState& ld = displayOf(l1);
    DisplayState& rd = displayOf(r1);
    ASSERT_NE(&ld, &rd);
    rd.current = 3;
    loop.advance(1.0);
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{2000, 500}, kCGMouseButtonLeft));
    desk->waitEventsRouted();
    desk->activate(left);
    wm->setFocused(l2);
    wm->workspaces->follow.follow(l2);
    settle(0.3);
    EXPECT_EQ(ld.current, 5);
    EXPECT_EQ(rd.current, 3) << "the pointer's display keeps its workspace";
}

}  // namespace
}  // namespace vorn::test
