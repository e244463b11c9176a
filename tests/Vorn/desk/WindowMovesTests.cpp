// Moving a tile to another workspace on a simulated desk: out of its tree and centre set, into the
// target workspace, parked at the display's parking corner when that workspace is hidden, logged and
// saved; the refusals do nothing. A float moves with its frame.
#include <gtest/gtest.h>

#include "Vorn/windows/DeskWorkspaces.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

struct WindowMovesTest : ManagerDesk {
    LogCapture log;
    uint32_t a = 0, b = 0, c = 0;

    void startWithThree() {
        pid_t app = launch("Editor");
        a = open(app, CGRect(100, 100, 500, 400));
        b = open(app, CGRect(700, 100, 500, 400));
        c = open(app, CGRect(300, 300, 300, 200));
        startDesk(1);
        log.take();
    }
    DisplayState& main() { return *wm->displays.at(wm->displayOrder.front()); }
};

TEST_F(WindowMovesTest, OnlyAnotherWorkspaceInRangeMovesTheTile) {
    startWithThree();
    DisplayState& d = main();
    d.currentSpace().master.centre.insert(a);
    const int saves = wm->persistCount();

    // Its own workspace, index 9 of nine, an unknown id, an exempt window: nothing happens, and only
    // the exempt window's staying is logged.
    wm->workspaces->moves.toWorkspace(a, 0);
    wm->workspaces->moves.toWorkspace(a, 9);
    wm->workspaces->moves.toWorkspace(a, -1);
    wm->workspaces->moves.toWorkspace(99999, 2);
    wm->windows.at(c).floating = true;
    wm->windows.at(c).exempt = true;
    d.currentSpace().tree.remove(c);
    wm->workspaces->moves.toWorkspace(c, 2);
    advance(*wm, 0.5);
    EXPECT_EQ(wm->windows.at(a).workspace, 0);
    EXPECT_EQ(wm->windows.at(c).workspace, 0);
    EXPECT_TRUE(log.has("is exempt \u2014 it floats over every workspace, so it stays"));
    EXPECT_EQ(log.count("to workspace"), 0u);
    EXPECT_TRUE(d.spaces[0]->tree.contains(a));
    EXPECT_EQ(d.occupied(), std::set<int>{0});

    const CGSize size = frameOf(a).size;
    wm->workspaces->moves.toWorkspace(a, 8);
    advance(*wm, 1);
    EXPECT_EQ(wm->windows.at(a).workspace, 8);
    EXPECT_FALSE(d.spaces[0]->tree.contains(a));
    EXPECT_FALSE(d.spaces[0]->master.centre.count(a)) << "the centre pin stays behind";
    EXPECT_TRUE(d.spaces[8]->tree.contains(a));
    const Point corner = wm->workspaces->parking.parkingOrigin(d, size.width, size.height);
    EXPECT_EQ(frameOf(a).origin, CGPoint(corner.x, corner.y)) << "parked at the display's parking corner";
    EXPECT_TRUE(log.has("\u21D2 Editor to workspace 9"));
    EXPECT_GT(wm->persistCount(), saves);
    EXPECT_EQ(d.occupied(), (std::set<int>{0, 8}));
}

// A float sent to a hidden workspace leaves the screen at once, stays a float (no slot in that
// workspace's layout), and comes back at the frame it had when that workspace is shown.
TEST_F(WindowMovesTest, AFloatMovesWithItsFrame) {
    startWithThree();
    DisplayState& d = main();
    wm->windows.at(c).floating = true;
    d.currentSpace().tree.remove(c);
    advance(*wm, 0.5);
    const CGRect was = frameOf(c);
    const int saves = wm->persistCount();

    wm->workspaces->moves.toWorkspace(c, 2);
    advance(*wm, 0.5);
    EXPECT_EQ(wm->windows.at(c).workspace, 2);
    EXPECT_TRUE(wm->windows.at(c).floating);
    EXPECT_FALSE(d.spaces[2]->tree.contains(c)) << "no slot in its new workspace";
    const Point corner = wm->workspaces->parking.parkingOrigin(d, was.size.width, was.size.height);
    EXPECT_EQ(frameOf(c).origin, CGPoint(corner.x, corner.y)) << "parked while its workspace is hidden";
    EXPECT_TRUE(log.has("\u21D2 Editor #" + std::to_string(c) + " (floating) to workspace 3"));
    EXPECT_GT(wm->persistCount(), saves);

    wm->workspaces->switchWorkspace(2);
    advance(*wm, 1);
    EXPECT_EQ(frameOf(c), was) << "back where it floated";
    wm->workspaces->switchWorkspace(0);
    advance(*wm, 1);
    EXPECT_EQ(frameOf(c).origin, CGPoint(corner.x, corner.y)) << "it belongs to workspace 3 now";
}
}  // namespace
}  // namespace vorn::test
