// Quitting on a simulated desk: the windows a user could not find without the desk (parked on a
// hidden workspace, mostly off the screen, frame unknown) are written back onto the display in a
// cascade; shown tiles and floats that are mostly visible stay; a hung application costs one
// time-out, not one per window, and its windows are named in the warning.
#include <gtest/gtest.h>

#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/ReleaseForQuit.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

using OwnTilesQuitTest = ManagerDesk;

TEST_F(OwnTilesQuitTest, TheQuitTableReturnsOnlyWindowsThatWouldBeLost) {
    uint32_t shown = open(launch("Shown"), CGRect(100, 100, 500, 400));
    uint32_t parked = open(launch("Parked"), CGRect(700, 100, 500, 400));
    pid_t floats = launch("Floats");
    uint32_t mostlyIn = open(floats, CGRect(300, 300, 500, 400));
    uint32_t mostlyOut = open(floats, CGRect(400, 300, 500, 400));
    uint32_t unknown = open(launch("Unknown"), CGRect(200, 500, 500, 300));
    pid_t hungApp = launch("Hung");
    uint32_t h1 = open(hungApp, CGRect(100, 100, 400, 300));
    uint32_t h2 = open(hungApp, CGRect(200, 200, 400, 300));
    startDesk(1.0);
    loop.cancel(wm->reconcileTimer);
    ASSERT_EQ(wm->windows.size(), 7u);
    DisplayState& display = *wm->displays.begin()->second;
    const Rect visible{display.visible.minX(), display.visible.minY(), display.visible.width(), display.visible.height()};
    // On a hidden workspace.
    for (uint32_t id : {parked, h1, h2}) wm->windows.at(id).workspace = 2;
    // Floats 60 % and 40 % on the display.
    for (auto [id, inside] : {std::pair{mostlyIn, 0.6}, std::pair{mostlyOut, 0.4}}) {
        wm->windows.at(id).floating = true;
        wm->knownFrames[id] = Rect{visible.maxX() - 500 * inside, 300, 500, 400};
    }
    // A shown tile whose frame was never read.
    wm->knownFrames.erase(unknown);
    desk->setBehaviour(hungApp, 0, true);
    const CGRect shownBefore = frameOf(shown);
    const CGRect inBefore = frameOf(mostlyIn);

    LogCapture log;
    log.take();
    const double before = loop.now();
    EXPECT_EQ(releaseWindowsForQuit(*wm), 3);
    EXPECT_DOUBLE_EQ(loop.now() - before, 0.25) << "one time-out for the hung application, not one per window";
    EXPECT_EQ(log.count("quit: returned 3 parked window(s) on screen"), 1u) << log.dump();
    EXPECT_EQ(log.count("quit: 2 window(s) could not be returned — Hung #" + std::to_string(h1) + ", Hung #" +
                        std::to_string(h2)),
              1u)
        << log.dump();
    // The returned ones in a cascade from the visible frame's corner, in window order.
    int n = 0;
    for (uint32_t id : {parked, mostlyOut, unknown}) {
        const CGRect f = frameOf(id);
        EXPECT_DOUBLE_EQ(f.minX(), visible.x + 40 + 26 * n) << id;
        EXPECT_DOUBLE_EQ(f.minY(), visible.y + 40 + 26 * n) << id;
        ++n;
    }
    EXPECT_EQ(frameOf(shown), shownBefore);
    EXPECT_EQ(frameOf(mostlyIn), inBefore);
    desk->setBehaviour(hungApp, 0, false);
}

}  // namespace
}  // namespace vorn::test
