/*
 * Checks the numbers behind three animated displays: which cells of a three-column voice meter
 * light up and in what colour, how a scanner light sweeps and fades, and how a star background is
 * sized and labelled. The functions are called directly with levels, indices, sizes and times, so
 * no clock or drawing surface is involved. Two local helpers turn lit cells and expected spans
 * into row lists, which makes a failure show the rows themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/theme/ScannerSweep.h"
#include "VornCore/theme/StarfieldPlan.h"
#include "VornCore/theme/VoiceBoxLight.h"

namespace vorn {
namespace {

// Collects the rows for which a colour comes back; an unlit cell returns nothing. The scan runs
// upwards, so the result can be compared directly with an ascending range.
std::vector<int> litRows(int column, double level) {
    std::vector<int> rows;
    for (int j = 0; j < VoiceBoxLight::kRows; ++j)
        if (VoiceBoxLight::lit(column, j, level)) rows.push_back(j);
    return rows;
}

// Both ends are included: range(5, 14) has ten entries.
std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

// The middle column reaches 10 × level rows from the centre, and row centres lie at 0.5, 1.5 and
// so on. At 0.5 the reach is 5, so rows 5 to 14 light, the farthest being 4.5 away. The outer
// columns reach less far, but must match each other.
TEST(VoiceBoxLighting, ColumnsLightFromTheMiddleOutwards) {
    struct Case {
        double level;
        std::vector<int> middle;
        std::vector<int> outer;
    };
    const std::vector<Case> cases = {
        {0, {}, {}},
        {0.05, {}, {}},  // the middle reach is exactly 0.5: nothing
        {0.1, {9, 10}, {9, 10}},
        {0.5, range(5, 14), range(7, 12)},
        {1, range(0, 19), range(4, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(litRows(1, c.level), c.middle);
        EXPECT_EQ(litRows(0, c.level), c.outer);
        EXPECT_EQ(litRows(2, c.level), c.outer);
    }
}

// The colour depends on t, a row's distance divided by the column's reach, not on the row alone.
// Row 7 is 2.5 from the centre: at level 0.5 that is 2.5 / 5 = 0.5 and bright, at 0.25 it is 2.5 /
// 2.5 = 1 and the darkest shade. A row exactly at the reach is still lit.
TEST(VoiceBoxLighting, ColoursFollowTheDistanceFromTheMiddle) {
    struct Case {
        int column, row;
        double level;
        SRGBColour colour;
    };
    const std::vector<Case> cases = {
        {1, 9, 0.1, SRGBColour::bytes(255, 138, 110)},   // t = 0.5
        {0, 10, 0.1, SRGBColour::bytes(210, 37, 22)},    // t ≈ 0.81
        {1, 9, 1, SRGBColour::bytes(255, 217, 204)},
        {1, 10, 1, SRGBColour::bytes(255, 217, 204)},
        {1, 0, 1, SRGBColour::bytes(210, 37, 22)},       // t = 0.95
        {1, 19, 1, SRGBColour::bytes(210, 37, 22)},
        {1, 7, 0.25, SRGBColour::bytes(154, 16, 16)},    // t = 1 exactly
        {1, 8, 0.25, SRGBColour::bytes(244, 58, 42)},    // t = 0.6
        {1, 5, 0.5, SRGBColour::bytes(210, 37, 22)},     // t = 0.9
        {1, 7, 0.5, SRGBColour::bytes(255, 138, 110)},   // t = 0.5
        {1, 6, 0.5, SRGBColour::bytes(244, 58, 42)},     // t = 0.7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "/" + std::to_string(c.row) + " at " + std::to_string(c.level));
        auto got = VoiceBoxLight::lit(c.column, c.row, c.level);
        // The optional is dereferenced on the next line, so an unlit cell has to end the test
        // here.
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.colour);
    }
    // Index 3 matches index 0 and not index 1, so the resting shades don't simply alternate
    // between odd and even.
    EXPECT_EQ(VoiceBoxLight::resting(0), SRGBColour::bytes(13, 6, 6));
    EXPECT_EQ(VoiceBoxLight::resting(1), SRGBColour::bytes(11, 5, 5));
    EXPECT_EQ(VoiceBoxLight::resting(3), SRGBColour::bytes(13, 6, 6));
}

// There are 49 values for 48 equal intervals, so index 24 is the half-way point, where the head
// turns. The first and last values must be identical or the repeating animation would jump.
TEST(DASHScannerSweep, TheHeadRunsAcrossAndBackWithAnExponentialTail) {
    for (int k = 0; k < ScannerSweep::kSegments; ++k) {
        auto v = ScannerSweep::keyframes(k);
        ASSERT_EQ(v.size(), 49u);
        EXPECT_EQ(v.front(), v.back()) << "the sweep ends where it starts";
        for (float x : v) {
            EXPECT_GT(x, 0);
            EXPECT_LE(x, 1);
        }
    }
    // At u = 0 the head is on segment 0; at u = 0.5 on segment 7.
    EXPECT_EQ(ScannerSweep::keyframes(0)[0], 1.0f);
    EXPECT_EQ(ScannerSweep::keyframes(7)[24], 1.0f);
    // The first half segment of distance costs no brightness: segment 7 is 7 away from the head
    // but decays over 6.5, and segment 2 over 1.5.
    EXPECT_FLOAT_EQ(ScannerSweep::keyframes(7)[0], static_cast<float>(std::exp(-6.5 / 1.0736133182683922)));
    EXPECT_FLOAT_EQ(ScannerSweep::keyframes(2)[0], static_cast<float>(std::exp(-1.5 / 1.0736133182683922)));
    EXPECT_EQ(ScannerSweep::period(true), 1.44);
    EXPECT_EQ(ScannerSweep::period(false), 3.1);
    // The phase is the time's remainder within the period, so it depends on the clock alone and
    // needs no stored start.
    EXPECT_DOUBLE_EQ(ScannerSweep::phase(1000.5, 3.1), std::fmod(1000.5, 3.1));
    EXPECT_EQ(ScannerSweep::stillOpacity(4), 1.0);
    EXPECT_EQ(ScannerSweep::stillOpacity(0), 0.05);
}

// Both limits are exclusive: 120 wide or 80 high is too small, 121 × 81 is enough. At that
// smallest size the birth rate is 12, and the last argument turns births off altogether.
TEST(StarfieldNumbers, SizesDatesAndCounts) {
    EXPECT_FALSE(StarfieldPlan::buildable(120, 200));
    EXPECT_FALSE(StarfieldPlan::buildable(300, 80));
    EXPECT_TRUE(StarfieldPlan::buildable(121, 81));
    EXPECT_EQ(StarfieldPlan::stillStars(400, 250), 45);
    EXPECT_NEAR(StarfieldPlan::birthRate(400, 250, false), 15.87, 0.01);
    EXPECT_EQ(StarfieldPlan::birthRate(121, 81, false), 12);
    EXPECT_EQ(StarfieldPlan::birthRate(400, 250, true), 0);

    // One hour into the day still counts as that day, because the fraction is dropped.
    const double day20450 = 20450 * 86400.0 + 3600;
    auto day = StarfieldPlan::day(day20450);
    EXPECT_EQ(day, 20450);
    std::vector<std::string> labels;
    for (const auto& l : StarfieldPlan::gridLabels(day)) labels.push_back(l.text);
    // The part after the point is a counter in steps of two, not a decimal fraction, so ".10"
    // follows ".8".
    EXPECT_EQ(labels, (std::vector<std::string>{"20450.4", "20450.6", "20450.8", "20450.10", "20450.12"}));
    // The number fits day modulo 9000 plus 1000: 20450 − 18000 + 1000 = 3450, and day 0 gives
    // 1000. That keeps it at four digits.
    EXPECT_EQ(StarfieldPlan::designation(day), "MW 3450");
    EXPECT_EQ(StarfieldPlan::day(123456 * 86400.0), 23456) << "days wrap at 100000";
    EXPECT_EQ(StarfieldPlan::designation(0), "MW 1000");
    EXPECT_EQ(StarfieldPlan::paletteKey("Coral", true), "Coral!");
    EXPECT_EQ(StarfieldPlan::paletteKey("Coral", false), "Coral");
}

}  // namespace
}  // namespace vorn
