// The workspace switch on a simulated desk: the old workspace's tiles and floats parked at the
// display's parking corner and brought back, exempt windows left alone, the event and the quiet time;
// the switches that do nothing.
#include <gtest/gtest.h>

#include "VornCore/layout/Park.h"
#include "tests/Vorn/tiling/WorkspaceDesk.h"

namespace vorn::test {
namespace {

using WorkspaceSwitchTest = WorkspaceDesk;

TEST_F(WorkspaceSwitchTest, SwitchParksTheOldTilesAndFloatsAndBringsThemBack) {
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
    d.currentSpace().tree.remove(f);
    d.currentSpace().tree.remove(e);
    wm->windows.at(f).floating = true;
    wm->windows.at(e).floating = true;
    wm->windows.at(e).exempt = true;
    settle();
    const CGRect floatFrame = frameOf(f), exemptFrame = frameOf(e);
    recorder->events.clear();
    log.take();

    wm->workspaces->switcher.show(3);
    settle();
    EXPECT_EQ(d.current, 3);
    const Rect v = visible(d);
    for (uint32_t id : {a, b}) {
        CGRect r = frameOf(id);
        EXPECT_EQ(r.origin.x, v.maxX() - 1) << id;
        EXPECT_EQ(r.origin.y, v.maxY() - 1) << id;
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
    EXPECT_GE(wm->workspaces->follow.quietUntil, loop.now() - 1.0 + 0.8);

    // Back: the tiles return to their slots, the float to where it was, and the first tile takes focus.
    wm->workspaces->switcher.show(0);
    settle();
    EXPECT_TRUE(Park::hasDrifted(rect(frameOf(a)), v));
    EXPECT_TRUE(Park::hasDrifted(rect(frameOf(b)), v));
    EXPECT_EQ(frameOf(f), floatFrame);
    EXPECT_EQ(wm->focused, d.spaces[0]->tree.ids().front());
}

TEST_F(WorkspaceSwitchTest, SwitchesThatDoNothing) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    startManager();
    DisplayState& d = *wm->displays.begin()->second;
    recorder->events.clear();
    log.take();
    const int persists = wm->persistCount();
    for (int n : {0, -1, 9, 12}) wm->workspaces->switcher.show(n);
    settle();
    EXPECT_EQ(d.current, 0);
    EXPECT_TRUE(eventsOf("workspace").empty());
    EXPECT_EQ(log.count("workspace →"), 0u);
    EXPECT_EQ(wm->persistCount(), persists);
}

}  // namespace
}  // namespace vorn::test
