// Moving the focused tile on a simulated desk: nothing that way is said and changes nothing; a tile
// that way trades places with it, and the slot keeps its weight.
#include <gtest/gtest.h>

#include "Vorn/windows/MoveFocusedTile.h"
#include "tests/Vorn/tiling/WorkspaceDesk.h"

namespace vorn::test {
namespace {

using MoveFocusedTileTest = WorkspaceDesk;

TEST_F(MoveFocusedTileTest, MoveFocusedSwapsWithTheNearestTileThatWay) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 400, 300));
    open(app, CGRect(600, 100, 400, 300));
    startManager();
    DisplayState& d = displayOf(a);
    ASSERT_TRUE(d.lastArrangement);
    const std::vector<WindowID> before = d.currentSpace().tree.ids();
    const WindowID left = before[0], right = before[1];
    d.currentSpace().master.setWeight(left, 2.0);
    wm->setFocused(left);
    log.take();
    moveFocusedTile(*wm, 0);
    EXPECT_EQ(log.count("⇢ nothing above the focused tile"), 1u);
    EXPECT_EQ(d.currentSpace().tree.ids(), before);
    moveFocusedTile(*wm, 3);
    EXPECT_EQ(log.count("⇄ #" + std::to_string(left) + " ↔ #" + std::to_string(right) + " (nav right)"), 1u) << log.dump();
    EXPECT_EQ(d.currentSpace().tree.ids(), (std::vector<WindowID>{right, left}));
    EXPECT_EQ(d.currentSpace().master.weights(), (std::map<WindowID, double>{{right, 2.0}})) << "the weight stays with the slot";
}

}  // namespace
}  // namespace vorn::test
