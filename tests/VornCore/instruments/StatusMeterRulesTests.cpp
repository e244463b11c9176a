/*
 * Pins the numbers that draw a bar meter: how many bars fit a height, how far activity spreads
 * from the centre, how wide each bar rests and how it moves. The span computed from state and run
 * time is passed on to the width and wave functions, which decide by a bar's distance from the
 * centre. These functions take the state as plain text, and a bar that should stay still gets no
 * wave.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "VornCore/instruments/StatusMeterRules.h"

namespace vorn {
namespace {

namespace Meter = StatusMeterRules;

TEST(StatusMeterRules, BarsAndSpan) {
    // The steps fit 4-point bars with 3-point gaps, so n bars need 7n − 3 points: 4 for one, 11
    // for two, 60 for nine. Too little or negative height gives 0.
    EXPECT_EQ(Meter::barCount(60), 9);
    EXPECT_EQ(Meter::barCount(3.9), 0);
    EXPECT_EQ(Meter::barCount(4), 1);
    EXPECT_EQ(Meter::barCount(10.9), 1);
    EXPECT_EQ(Meter::barCount(11), 2);
    EXPECT_EQ(Meter::barCount(-5), 0);
    struct Case {
        std::string state;
        int run, n, span;
    };
    // The span grows with the run and stops at 4, which on nine bars reaches both ends from the
    // centre. Other states get 0.
    const Case cases[] = {
        {"working", 0, 9, 2}, {"working", 13, 9, 3}, {"working", 20, 9, 4}, {"working", 400, 9, 4},
        {"working", 0, 1, 2}, {"waiting", 20, 9, 0}, {"idle", 0, 9, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Meter::span(c.state, c.run, c.n), c.span) << c.state << " " << c.run;
}

TEST(StatusMeterRules, WidthsByState) {
    const double full = 12;  // a 16-point meter
    EXPECT_EQ(Meter::full(16), 12);
    EXPECT_EQ(Meter::full(2), 4);
    // Working with span 2 on 9 bars: bars 2 to 6 wide, 0, 1, 7 and 8 at 3 points.
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(Meter::width("working", i, 9, 2, full), (i >= 2 && i <= 6) ? 0.35 * full : 3) << i;
    EXPECT_DOUBLE_EQ(Meter::width("waiting", 4, 9, 0, full), 0.85 * full);
    EXPECT_DOUBLE_EQ(Meter::width("waiting", 0, 9, 0, full), 0.40 * full);
    EXPECT_DOUBLE_EQ(Meter::width("exited", 0, 9, 0, full), 0.55 * full);
    EXPECT_DOUBLE_EQ(Meter::width("shell", 0, 9, 0, full), 0.4 * full);
    EXPECT_DOUBLE_EQ(Meter::width("idle", 4, 9, 0, full), 6);
    EXPECT_DOUBLE_EQ(Meter::width("idle", 3, 9, 0, full), 6);
    EXPECT_DOUBLE_EQ(Meter::width("idle", 2, 9, 0, full), 3);
    // A one-bar meter: the bar is the centre and lit while working.
    EXPECT_DOUBLE_EQ(Meter::unit(0, 1), 0);
    EXPECT_DOUBLE_EQ(Meter::width("working", 0, 1, 2, full), 0.35 * full);
}

TEST(StatusMeterRules, ShadingWavesAndFlash) {
    EXPECT_DOUBLE_EQ(Meter::shade(0).fraction, 0.25);
    EXPECT_TRUE(Meter::shade(0).towardsWhite);
    EXPECT_FALSE(Meter::shade(1).towardsWhite);
    EXPECT_DOUBLE_EQ(Meter::shade(1).fraction, 0.28);
    auto w = Meter::wave("working", 4, 9, 2, 12, 10.0, false);
    ASSERT_TRUE(w);
    EXPECT_DOUBLE_EQ(w->from, 0.3 * 12);
    EXPECT_DOUBLE_EQ(w->to, 12);
    EXPECT_DOUBLE_EQ(w->duration, 0.55);
    auto outer = Meter::wave("working", 2, 9, 2, 12, 10.0, false);
    EXPECT_DOUBLE_EQ(outer->to, 0.5 * 12);
    // One cycle is there and back, 2 × 0.55 = 1.1 s, so 9.91 s leaves 0.01. The tolerance absorbs
    // rounding carried over from the larger operand.
    EXPECT_NEAR(outer->timeOffset, std::fmod(10.0 - 0.09, 1.1), 1e-9);
    EXPECT_FALSE(Meter::wave("working", 0, 9, 2, 12, 10.0, false));  // beyond the span
    EXPECT_FALSE(Meter::wave("working", 4, 9, 2, 12, 10.0, true));   // Reduce Motion
    auto shell = Meter::wave("shell", 6, 9, 0, 12, 10.0, false);
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->easeInOut);
    EXPECT_FALSE(Meter::wave("shell", 7, 9, 0, 12, 10.0, false));
    EXPECT_FALSE(Meter::wave("exited", 4, 9, 0, 12, 10.0, false));
    EXPECT_DOUBLE_EQ(Meter::flashDelay(0, 9), 0.25);
    EXPECT_DOUBLE_EQ(Meter::flashDelay(4, 9), 0.85);
}

}  // namespace
}  // namespace vorn
