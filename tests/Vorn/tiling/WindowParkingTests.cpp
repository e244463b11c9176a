// Parking on a simulated desk: the corner each display parks at, side by side and stacked, beyond
// every other display; a window that keeps coming back re-parked a few times, then left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include "Vorn/tiling/DeskHealing.h"
#include "VornCore/layout/Park.h"
#include "tests/Vorn/tiling/WorkspaceDesk.h"

namespace vorn::test {
namespace {

using WindowParkingTest = WorkspaceDesk;

TEST_F(WindowParkingTest, CornersOfSideBySideAndStackedDisplays) {
    struct Case {
        const char* name;
        std::vector<CGRect> frames;
        // Which display's windows are parked, and where their top-left corner must land relative
        // to its visible frame: the right or the left edge, the bottom or the top edge.
        size_t display;
        bool right, bottom;
    };
    const Case cases[] = {
        {"left of two side by side", {CGRect(0, 0, 1440, 900), CGRect(1440, 0, 1920, 1080)}, 0, false, true},
        {"right of two side by side", {CGRect(0, 0, 1440, 900), CGRect(1440, 0, 1920, 1080)}, 1, true, true},
        {"upper of two stacked", {CGRect(0, 0, 1440, 900), CGRect(0, 900, 1440, 900)}, 0, true, false},
        {"lower of two stacked", {CGRect(0, 0, 1440, 900), CGRect(0, 900, 1440, 900)}, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DeskDisplay> displays;
        for (size_t i = 0; i < c.frames.size(); ++i) displays.push_back(display(uint32_t(i + 1), c.frames[i]));
        desk->setDisplays(displays);
        loop.drain();
        pid_t app = launch(std::string("App") + std::to_string(&c - cases));
        const CGRect& at = c.frames[c.display];
        uint32_t w = open(app, CGRect(at.origin.x + 100, at.origin.y + 100, 600, 400));
        startManager();
        ASSERT_TRUE(wm->windows.count(w));
        DisplayState& d = displayOf(w);
        desk->activate(app);
        wm->setFocused(w);
        wm->workspaces->switcher.show(2);
        settle();
        const Rect v = visible(d), r = rect(frameOf(w));
        EXPECT_EQ(r.x, c.right ? v.maxX() - 1 : v.minX() + 1 - r.w);
        EXPECT_EQ(r.y, c.bottom ? v.maxY() - 1 : v.minY() + 1 - r.h);
        std::vector<Rect> all = wm->workspaces->parking.visibleFrames();
        double covered = 0;
        for (const Rect& o : all) covered += Park::onScreenFraction(r, o);
        EXPECT_LT(covered * r.w * r.h, 2.0) << "a sliver of a point, on no other display";
        wm.reset();
        desk->terminate(app);
        loop.drain();
    }
}

TEST_F(WindowParkingTest, ReparksFiveTimesThenGivesUp) {
    pid_t app = launch("Sticky");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(700, 100, 500, 400));
    startManager();
    // The health pass would read the real frame and judge it itself: the reads here are scripted.
    loop.cancel(wm->reconcileTimer);
    putOn(b, 1);
    DisplayState& d = displayOf(b);
    const Managed record = wm->windows.at(b);
    const Rect back{200, 200, 500, 400};  // wholly on screen
    log.take();

    // The sequence of reads: time step before the read, whether the frame is back on screen.
    struct Read {
        double after;
        bool drifted;
        const char* expected;  // the line logged, or "" for none
    };
    const Read reads[] = {
        {0, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 1)"},
        {1.0, true, ""},  // within 1.5 s of the last try
        {0.6, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 2)"},
        {1.5, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 3)"},
        {1.5, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 4)"},
        {1.5, true, "⇱ re-parked Sticky #B — 100% on-screen from workspace 2 (try 5)"},
        {1.5, true, "⇱ Sticky #B will not stay parked — leaving it where it insists on being"},
        {1.5, true, ""},
        {1.5, true, ""},
    };
    for (const auto& r : reads) {
        loop.advance(r.after);
        wm->healing->enforcePark(b, record, d, back);
        settle(0.05);
        auto lines = log.take();
        std::string expected = r.expected;
        if (auto at = expected.find("#B"); at != std::string::npos) expected.replace(at, 2, "#" + std::to_string(b));
        if (expected.empty()) {
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("⇱") != std::string::npos; }), 0)
                << "after " << r.after;
        } else {
            EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << log.dump();
        }
    }
    EXPECT_TRUE(wm->healing->parkGaveUp.count(b));
    // A read that finds it parked again clears everything; it may be re-parked once more later.
    wm->healing->enforcePark(b, record, d, Rect{visible(d).maxX() - 1, visible(d).maxY() - 1, 500, 400});
    EXPECT_FALSE(wm->healing->parkGaveUp.count(b));
    EXPECT_FALSE(wm->healing->parkStrikes.count(b));
    EXPECT_FALSE(wm->healing->parkLastTry.count(b));
    wm->healing->enforcePark(b, record, d, back);
    EXPECT_EQ(wm->healing->parkStrikes.at(b), 1);
    (void)a;
}

}  // namespace
}  // namespace vorn::test
