// Moving a tile to another workspace on a simulated desk: out of its tree and centre set, into the
// target workspace, parked at the display's parking corner when that workspace is hidden, logged and
// saved; the refusals do nothing. Cycling steps through the occupied workspaces.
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

    // Its own workspace, index 9 of nine, an unknown id, a float: nothing happens, nothing is logged.
    wm->workspaces->moveWindow(a, 0);
    wm->workspaces->moveWindow(a, 9);
    wm->workspaces->moveWindow(a, -1);
    wm->workspaces->moveWindow(99999, 2);
    wm->windows.at(c).floating = true;
    d.currentSpace().tree.remove(c);
    wm->workspaces->moveWindow(c, 2);
    advance(*wm, 0.5);
    EXPECT_EQ(wm->windows.at(a).workspace, 0);
    EXPECT_EQ(wm->windows.at(c).workspace, 0);
    EXPECT_TRUE(d.spaces[0]->tree.contains(a));
    EXPECT_EQ(d.occupied(), std::set<int>{0});
    EXPECT_EQ(log.count("\u21D2"), 0u);

    const CGSize size = frameOf(a).size;
    wm->workspaces->moveWindow(a, 8);
    advance(*wm, 1);
    EXPECT_EQ(wm->windows.at(a).workspace, 8);
    EXPECT_FALSE(d.spaces[0]->tree.contains(a));
    EXPECT_FALSE(d.spaces[0]->master.centre.count(a)) << "the centre pin stays behind";
    EXPECT_TRUE(d.spaces[8]->tree.contains(a));
    const Point corner = wm->workspaces->parkingOrigin(d, size.width, size.height);
    EXPECT_EQ(frameOf(a).origin, CGPoint(corner.x, corner.y)) << "parked at the display's parking corner";
    EXPECT_TRUE(log.has("\u21D2 Editor to workspace 9"));
    EXPECT_GT(wm->persistCount(), saves);
    EXPECT_EQ(d.occupied(), (std::set<int>{0, 8}));
}

TEST_F(WindowMovesTest, CycleGoesThroughOccupiedWorkspacesOfTheActiveDisplay) {
    startWithThree();
    std::vector<int> switched;
    wm->hooks.switchWorkspace = [&](int n) {
        switched.push_back(n);
        main().current = n;
    };
    DisplayState& d = main();
    // Workspaces 1, 4 and 7 occupied, 4 current.
    for (auto [id, ws] : {std::pair{b, 3}, std::pair{c, 6}}) {
        d.spaces[0]->tree.remove(id);
        d.spaces[size_t(ws)]->tree.insert(id);
        wm->windows.at(id).workspace = ws;
    }
    d.current = 3;
    wm->workspaces->cycleWorkspace(1);
    wm->workspaces->cycleWorkspace(1);
    wm->workspaces->cycleWorkspace(-1);
    EXPECT_EQ(switched, (std::vector<int>{6, 0, 6}));
}

}  // namespace
}  // namespace vorn::test
