/*
 * Checks how the console bar is fitted to a width. Items are first squeezed from their natural
 * widths, and if that is not enough they are dropped in a fixed order; the log line reports both.
 * The tests compare that line exactly and add up the drawn widths separately, so the text and the
 * geometry must agree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/console/BarLayout.h"

namespace vorn {
namespace {

struct BarCase {
    double width;
    std::set<std::string> off;
    int squeeze;  // percent in the log
    std::string log;
};

// The sum of the items drawn, as the placing step adds them up.
double drawnWidth(const BarLayout& b, double R) {
    double sum = R + BarLayout::elbowArm + 22 + b.width[BarLayout::app] + b.width[BarLayout::layout] + 8 +
                 BarLayout::cogWidth + BarLayout::spacing;
    if (b.codeShown) sum += BarLayout::codeWidth;
    // The loop starts at the clock because app and layout are already in the sum. It relies on the
    // items being numbered with those two before the clock.
    for (int i = BarLayout::clock; i < BarLayout::itemCount; ++i)
        if (b.shown[i]) sum += b.width[i] + BarLayout::spacing;
    return sum;
}

TEST(ConsoleBarLayout, SqueezesAndDropsInOrderWithTheExactLogLine) {
    const std::string dash = "\u2014";
    const BarCase cases[] = {
        {1884, {}, 0, ""},
        {1800, {}, 19, "bar: 1800 pt available " + dash + " squeeze 19%"},
        {1512, {}, 86, "bar: 1512 pt available " + dash + " squeeze 86%"},
        {1440, {}, 100, "bar: 1440 pt available " + dash + " squeeze 100%, code off"},
        {1300, {}, 100, "bar: 1300 pt available " + dash + " squeeze 100%, code off, WX off"},
        {1200, {}, 100, "bar: 1200 pt available " + dash + " squeeze 100%, code off, WX off, SSD off"},
        {1100, {}, 100, "bar: 1100 pt available " + dash + " squeeze 100%, code off, WX off, SSD off, WF off"},
        {1000, {}, 100, "bar: 1000 pt available " + dash + " squeeze 100%, code off, WX off, SSD off, WF off, AI off"},
        {1700, {"weather"}, 19, "bar: 1700 pt available " + dash + " squeeze 19%, code off, WX off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        BarLayout b = BarLayout::fit(c.width, 150, c.off);
        EXPECT_EQ(b.logLine, c.log);
        // The cast cuts the fraction, so 0.199 counts as 19 percent.
        EXPECT_EQ(static_cast<int>(b.fraction * 100), c.squeeze);
        EXPECT_TRUE(b.shown[BarLayout::stardate]) << "the stardate is never dropped by these widths";
        for (auto kept : {BarLayout::app, BarLayout::layout, BarLayout::clock, BarLayout::temp, BarLayout::mem, BarLayout::cpu})
            EXPECT_TRUE(b.shown[kept]);
        if (c.width >= 1300 && c.off.empty()) {
            // The small allowance covers rounding in the floating-point sum.
            EXPECT_LE(drawnWidth(b, 150), c.width + 1e-6) << "what is drawn fits";
        }
    }
}

TEST(ConsoleBarLayout, NaturalWidthsOnAWideBarAndTheExactFitKeepsTheCodeLabel) {
    BarLayout wide = BarLayout::fit(2400, 150, {});
    EXPECT_FALSE(wide.squeezed);
    EXPECT_TRUE(wide.codeShown);
    EXPECT_EQ(wide.width, BarLayout::natural);
    // 1800 points: the squeezed widths add up to the bar's width exactly.
    BarLayout exact = BarLayout::fit(1800, 150, {});
    // An exact fit must count as fitting, or the label would be dropped with no space gained.
    EXPECT_TRUE(exact.codeShown);
    EXPECT_NEAR(drawnWidth(exact, 150), 1800, 1e-6);
}

TEST(ConsoleBarLayout, SwitchedOffWidgetsAreHiddenWithoutSqueezeAndBadWidthsDoNotCrash) {
    // The name "time" hides the clock, and an unknown name is ignored. There is room for
    // everything here, so hiding widgets by choice leaves the log empty.
    BarLayout b = BarLayout::fit(2400, 150, {"cpu", "time", "bogus"});
    EXPECT_FALSE(b.shown[BarLayout::cpu]);
    EXPECT_FALSE(b.shown[BarLayout::clock]);
    EXPECT_TRUE(b.shown[BarLayout::mem]);
    EXPECT_TRUE(b.logLine.empty());
    BarLayout tiny = BarLayout::fit(10, 150, {});
    // However small the width, the squeeze stops at 1 and dropping takes over.
    EXPECT_DOUBLE_EQ(tiny.fraction, 1);
    EXPECT_FALSE(tiny.shown[BarLayout::ai]);
    EXPECT_FALSE(tiny.shown[BarLayout::stardate]);
    EXPECT_TRUE(tiny.shown[BarLayout::clock]) << "the clock is never dropped";
    EXPECT_NE(tiny.logLine.find(", stardate off"), std::string::npos);
    // This only requires the call to return; nothing is expected of the layout it gives.
    EXPECT_NO_FATAL_FAILURE(BarLayout::fit(std::nan(""), 150, {}));
}

}  // namespace
}  // namespace vorn
