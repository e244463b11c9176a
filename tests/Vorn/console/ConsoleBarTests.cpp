/*
 * Checks the top bar's layout by building whole consoles and reading back their rectangles, texts
 * and log lines. One test takes the default width, where the row is squeezed; the other compares
 * two wide consoles, with and without some widgets.
 */
#include <gtest/gtest.h>

#include "Vorn/base/Log.h"
#include "tests/Vorn/console/ConsoleFixture.h"

namespace vorn::test {
namespace {

struct ConsoleBarTest : ConsoleHome {};

TEST_F(ConsoleBarTest, SqueezesTheDefaultDisplayAndLogsIt) {
    auto c = make();
    EXPECT_EQ(logCount("bar: 1512 pt available \u2014 squeeze 86%\n"), 1u) << logText();
    // Pills stand 5 points under the bar's top, h = 26; the row is anchored at the right edge.
    EXPECT_EQ(c->s.cogRect, CGRect(1476, 30, 36, 26));
    EXPECT_EQ(c->s.appRect.minX(), 266);
    EXPECT_EQ(c->s.appRect.height(), 26);
    EXPECT_DOUBLE_EQ(c->s.layRect.minX(), c->s.appRect.maxX() + 6);
    EXPECT_LT(c->s.cpuRect.maxX(), c->s.memRect.minX()) << "CPU is leftmost of the read-outs";
    for (const CGRect& r : {c->s.stardateRect, c->s.weatherRect, c->s.aiRect, c->s.tempRect, c->s.ssdRect, c->s.wfRect,
                            c->s.memRect, c->s.cpuRect})
        EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(shown(c->s.appText), "\u2014");
    EXPECT_EQ(shown(c->s.layoutText), "MASTER\u00B7C");
    EXPECT_EQ(shown(c->s.wxText), "WX \u2014");
    EXPECT_EQ(shown(c->s.aiText), "AI \u2014");
    EXPECT_EQ(shown(c->s.barCPU), "\u2014");
}

TEST_F(ConsoleBarTest, SwitchedOffWidgetsWaitOffScreenWithZeroRectangles) {
    // Built before the switches are set, to give the widths and positions that the second console
    // is measured against.
    auto wide = make(ConsoleWindow::Geometry{0, 25, 2400, 930});
    CGRect ssd = wide->s.ssdRect, temp = wide->s.tempRect, weather = wide->s.weatherRect;
    ConsoleWindow::widgetsOff = {"temp", "weather"};
    auto c = make(ConsoleWindow::Geometry{0, 25, 2400, 930});
    EXPECT_TRUE(c->s.tempRect.isEmpty());
    EXPECT_TRUE(c->s.weatherRect.isEmpty());
    ASSERT_TRUE(c->s.barTEMPPill);
    // A switched-off widget keeps its layers, parked far to the left, while its rectangle is
    // empty.
    EXPECT_EQ(c->s.barTEMPPill->frame().minX(), -4000);
    EXPECT_EQ(c->s.barTEMP->superlayer(), c->s.barTEMPPill.get());
    EXPECT_DOUBLE_EQ(c->s.ssdRect.minX(), ssd.minX() + temp.width() + 6 + weather.width() + 6)
        << "the widgets left of switched-off ones move right";
    EXPECT_EQ(logCount("bar: 2400"), 0u) << "a wide bar logs nothing";
}

}  // namespace
}  // namespace vorn::test
