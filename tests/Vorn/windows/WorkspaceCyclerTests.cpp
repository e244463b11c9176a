// The workspace cycle on a simulated desk: the next and previous workspace keys step through the
// occupied workspaces of the active display, wrapping, through the user's actions.
#include <gtest/gtest.h>

#include "Vorn/windows/DeskWorkspaces.h"
#include "tests/Vorn/windows/ManagerDesk.h"
#include "tests/Vorn/windows/RecordedUserActions.h"

namespace vorn::test {
namespace {

struct WorkspaceCyclerTest : ManagerDesk {
    uint32_t a = 0, b = 0, c = 0;

    void startWithThree() {
        pid_t app = launch("Editor");
        a = open(app, CGRect(100, 100, 500, 400));
        b = open(app, CGRect(700, 100, 500, 400));
        c = open(app, CGRect(300, 300, 300, 200));
        startDesk(1);
    }
    DisplayState& main() { return *wm->displays.at(wm->displayOrder.front()); }
};

TEST_F(WorkspaceCyclerTest, CycleGoesThroughOccupiedWorkspacesOfTheActiveDisplay) {
    startWithThree();
    auto actions = std::make_shared<RecordedUserActions>();
    actions->onSwitch = [&](int n) { main().current = n; };
    wm->workspaces->cycler.actions = actions;
    const auto& switched = actions->switched;
    DisplayState& d = main();
    // Workspaces 1, 4 and 7 occupied, 4 current.
    for (auto [id, ws] : {std::pair{b, 3}, std::pair{c, 6}}) {
        d.spaces[0]->tree.remove(id);
        d.spaces[size_t(ws)]->tree.insert(id);
        wm->windows.at(id).workspace = ws;
    }
    d.current = 3;
    wm->workspaces->cycler.step(1);
    wm->workspaces->cycler.step(1);
    wm->workspaces->cycler.step(-1);
    EXPECT_EQ(switched, (std::vector<int>{6, 0, 6}));
}

}  // namespace
}  // namespace vorn::test
