// The home collapse on a simulated desk: the first non-empty workspace moved whole into an empty
// workspace 1, on a close too; never when workspace 1 holds windows or the desk is dormant. And the
// panels whose opening brings the view home.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include "Platform/files/UserDefaults.h"
#include "Vorn/tiling/VornWindowsHome.h"
#include "Vorn/windows/CollapseToHome.h"
#include "tests/Vorn/tiling/WorkspaceDesk.h"

namespace vorn::test {
namespace {

using CollapseToHomeTest = WorkspaceDesk;

// Workspaces are counted from 0 in the code and from 1 in the log: index 2 is workspace 3 and
// index 4 is workspace 5. The latter also holds a window, to show that only the first non-empty
// one moves.
TEST_F(CollapseToHomeTest, HomeCollapseTakesTheFirstNonEmptyWorkspace) {
    pid_t app = launch("Editor");
    uint32_t w1 = open(app, CGRect(100, 100, 400, 300));
    uint32_t w2 = open(app, CGRect(600, 100, 400, 300));
    uint32_t w3 = open(app, CGRect(100, 500, 400, 300));
    startManager();
    DisplayState& d = displayOf(w1);
    putOn(w1, 2);
    putOn(w2, 2);
    putOn(w3, 4);
    // A reference to the source workspace, so the checks after the collapse see what is left in
    // it.
    WorkspaceState& three = *d.spaces[2];
    three.layoutKind = LayoutKind::masterCenter;
    // The master settings and the tree ratio get values of their own, so that a setting left
    // behind or reset on the way shows up below.
    three.master.setLeftFrac(0.1);
    three.master.centre = {w2};
    three.master.setWeight(w1, 1.5);
    three.master.centreStacked = true;
    three.master.centreStackedBy = w2;
    three.master.maxCentreColumns = 2;
    three.tree.adjustRatio(w1, 0.3);
    // Taken before the move, to compare the whole tree with its ratios and not only the order of
    // the windows.
    auto shape = three.tree.snapshot();
    // The view is on the workspace about to be emptied, so it has to follow the windows to index
    // 0.
    d.current = 2;
    log.take();

    EXPECT_TRUE(collapseToHome(*wm, d, "close emptied workspace 1"));
    EXPECT_EQ(d.spaces[0]->tree.ids(), (std::vector<WindowID>{w1, w2}));
    EXPECT_EQ(d.spaces[0]->tree.snapshot(), shape) << "shape and ratios move with the windows";
    EXPECT_EQ(d.spaces[0]->layoutKind, LayoutKind::masterCenter);
    EXPECT_LE(d.spaces[0]->master.leftFrac(), 0.1) << "the layout pass may only pull the side back";
    EXPECT_EQ(d.spaces[0]->master.centre, std::set<WindowID>{w2});
    EXPECT_DOUBLE_EQ(d.spaces[0]->master.weights().at(w1), 1.5);
    EXPECT_TRUE(d.spaces[0]->master.centreStacked);
    EXPECT_EQ(d.spaces[0]->master.maxCentreColumns, 2);
    // The source must end up empty in its settings too: a centre or weight left there would refer
    // to windows that now live elsewhere.
    EXPECT_TRUE(three.tree.isEmpty());
    EXPECT_TRUE(three.master.centre.empty());
    EXPECT_TRUE(three.master.weights().empty());
    EXPECT_FALSE(three.master.centreStacked);
    EXPECT_EQ(d.spaces[4]->tree.ids(), std::vector<WindowID>{w3}) << "workspace 5 is left alone";
    // The window records carry the workspace as well and have to agree with the trees.
    EXPECT_EQ(wm->windows.at(w1).workspace, 0);
    EXPECT_EQ(wm->windows.at(w3).workspace, 4);
    EXPECT_EQ(d.current, 0) << "the shown workspace followed its windows";
    EXPECT_EQ(log.count("home: workspace 3 → 1 (2 window(s); close emptied workspace 1)"), 1u) << log.dump();
    EXPECT_EQ(wm->focused, w1);

    // Workspace 1 holds windows now: nothing more to do. Dormant: never.
    EXPECT_FALSE(collapseToHome(*wm, d, "again"));
    // Both windows leave workspace 1, so it is empty again and a collapse would be due; only the
    // dormant flag is left to refuse it.
    putOn(w1, 6);
    putOn(w2, 6);
    wm->dormant = true;
    EXPECT_FALSE(collapseToHome(*wm, d, "dormant"));
    EXPECT_TRUE(d.spaces[0]->tree.isEmpty());
    wm->dormant = false;
}

TEST_F(CollapseToHomeTest, ClosingTheLastHomeTileCollapses) {
    pid_t app = launch("Editor");
    uint32_t w1 = open(app, CGRect(100, 100, 400, 300));
    uint32_t w2 = open(app, CGRect(600, 100, 400, 300));
    startManager();
    // Leaves w1 as the only window on workspace 1, so closing it empties that workspace.
    putOn(w2, 2);
    DisplayState& d = displayOf(w1);
    desk->closeWindow(w1);
    // Nothing calls the collapse directly here; it has to come out of the manager's own handling
    // of the closed window once the desk has settled.
    settle();
    EXPECT_FALSE(wm->windows.count(w1));
    EXPECT_EQ(d.spaces[0]->tree.ids(), std::vector<WindowID>{w2});
    EXPECT_EQ(log.count("home: workspace 3 → 1 (1 window(s); close emptied workspace 1)"), 1u) << log.dump();
}

// An open panel counts as home when its stored workspace is 0, absent or not a number. The number
// counts from 0, so 2 means workspace 3, and a closed panel does not count whatever its workspace.
TEST_F(CollapseToHomeTest, PanelsReturningHome) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, nlohmann::json>> defaults;
        bool home;
    };
    const Case cases[] = {
        {"nothing open", {}, false},
        {"bridge open, no workspace", {{"bridge.open", true}}, true},
        {"bridge open on 3", {{"bridge.open", true}, {"bridge.workspace", 2}}, false},
        {"multi open on 1", {{"multi.open", true}, {"multi.workspace", 0}}, true},
        {"multi open, workspace not a number", {{"multi.open", true}, {"multi.workspace", "two"}}, true},
        {"closed on 1", {{"bridge.open", false}, {"bridge.workspace", 0}}, false},
    };
    for (const auto& c : cases) {
        // The defaults are shared by the whole process, so the keys of the case before are
        // removed; otherwise a panel left open there would decide this case.
        for (const char* key : {"bridge.open", "bridge.workspace", "multi.open", "multi.workspace"})
            UserDefaults::standard().remove(key);
        for (const auto& [key, value] : c.defaults) UserDefaults::standard().setJson(key, value);
        EXPECT_EQ(vornWindowsReturnHome(), c.home) << c.name;
    }
}

}  // namespace
}  // namespace vorn::test
