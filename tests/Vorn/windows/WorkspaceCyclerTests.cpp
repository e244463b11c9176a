// The workspace cycle on a simulated desk: the next and previous workspace keys step through the
// occupied workspaces of the active display, wrapping, through the user's actions.
#include <gtest/gtest.h>

#include "tests/Vorn/tiling/WorkspaceDesk.h"
#include "tests/Vorn/windows/RecordedUserActions.h"

namespace vorn::test {
namespace {

using WorkspaceCyclerTest = WorkspaceDesk;

TEST_F(WorkspaceCyclerTest, CycleGoesThroughOccupiedWorkspacesOfTheActiveDisplay) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(700, 100, 500, 400));
    uint32_t c = open(app, CGRect(300, 300, 300, 200));
    startManager();
    DisplayState& d = displayOf(a);
    auto actions = std::make_shared<RecordedUserActions>();
    actions->onSwitch = [&](int n) { d.current = n; };
    wm->workspaces->cycler.actions = actions;
    // Workspaces 1, 4 and 7 occupied, 4 current.
    putOn(b, 3);
    putOn(c, 6);
    d.current = 3;
    wm->workspaces->cycler.step(1);
    wm->workspaces->cycler.step(1);
    wm->workspaces->cycler.step(-1);
    EXPECT_EQ(actions->switched, (std::vector<int>{6, 0, 6}));
}

}  // namespace
}  // namespace vorn::test
