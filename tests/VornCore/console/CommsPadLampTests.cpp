/*
 * Pins how the comms pad picks its lamp state from counts and switches, fits a legend to the pad
 * and outlines the cog. The calls are static and take plain values, and the legend code gets text
 * widths through a callback, so no font or window takes part.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/console/CommsLamp.h"

namespace vorn {
namespace {

TEST(CommsPadLamp, FourRowTable) {
    using C = CommsLamp::Colour;
    struct Case {
        size_t blocked;
        int filed;
        bool on;
        bool shown, lit, blinks;
        C colour;
    };
    const Case cases[] = {
        {1, 3, false, true, true, true, C::amber},    // blocked wins the colour
        {0, 2, true, true, true, true, C::primary},
        {0, 0, true, true, false, false, C::dim},
        {0, 5, false, false, true, true, C::primary},  // hidden whatever the count
    };
    for (const auto& c : cases) {
        auto l = CommsLamp::lamp(c.blocked, c.filed, c.on, false);
        EXPECT_EQ(l.shown, c.shown) << c.blocked << c.filed << c.on;
        EXPECT_EQ(l.lit, c.lit);
        EXPECT_EQ(l.blinks, c.blinks);
        EXPECT_EQ(l.colour, c.colour);
    }
    EXPECT_FALSE(CommsLamp::lamp(1, 0, true, true).blinks);  // Reduce Motion: steady
}

TEST(CommsPadLamp, LegendShrinksFromNineOrSevenInHalfSteps) {
    // Width grows in step with letters and size, so the expected sizes can be worked out by hand:
    // seven letters take 31.5 at size 7.5, over the 30 available, and 29.4 at 7.
    auto measure = [](const std::string& line, double size) { return double(line.size()) * size * 0.6; };
    // "PURSUIT" (7 letters) on a square pad 40 wide: 9 → fits at 7 (7·7·0.6 = 29.4 ≤ 30).
    EXPECT_DOUBLE_EQ(CommsLamp::legendSize({"PURSUIT"}, 40, false, measure), 7);
    EXPECT_DOUBLE_EQ(CommsLamp::legendSize({"W+"}, 40, false, measure), 9);
    // Never under 5, even when it does not fit.
    EXPECT_DOUBLE_EQ(CommsLamp::legendSize({"AVERYLONGLEGEND"}, 20, false, measure), 5);
    // Two lines start at 7, so does a round pad.
    auto lines = CommsLamp::legendLines("AUTO\nCRUISE");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(CommsLamp::legendSize(lines, 100, false, measure), 7);
    EXPECT_DOUBLE_EQ(CommsLamp::legendSize({"HAIL"}, 100, true, measure), 7);
    // Empty lines, including the one after a final line break, must not count as legend lines.
    EXPECT_EQ(CommsLamp::legendLines("A\n\nB\n").size(), 2u);
}

TEST(CommsPadLamp, CogHasEightTeeth) {
    auto arcs = CommsLamp::cogArcs();
    ASSERT_EQ(arcs.size(), 16u);
    for (size_t i = 0; i < arcs.size(); ++i) {
        // Even entries are the outer arcs and odd ones the inner, so eight teeth need sixteen.
        // Neighbours leave a small angle between them for the step from one radius to the other.
        EXPECT_DOUBLE_EQ(arcs[i].radius, i % 2 == 0 ? 9.5 : 7);
        EXPECT_LT(arcs[i].start, arcs[i].end);
        if (i) EXPECT_LT(arcs[i - 1].end, arcs[i].start);
    }
    EXPECT_NEAR(arcs.back().end, 2 * M_PI - 0.05, 1e-12);
}

}  // namespace
}  // namespace vorn
