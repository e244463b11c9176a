/*
 * Checks SeamPlan's geometry and timing against worked numbers: the notch around a gap, the height
 * of the level bars, the outline of the ridge and the settling of its history. Only RidgeHistory
 * keeps state between calls, so its test depends on the order of its ticks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/console/SeamPlan.h"

namespace vorn {
namespace {

TEST(SeamRidgePlan, NotchFlowsAndCutsByBandGapAndRoom) {
    using SeamPlan::notch;
    std::pair<double, double> gap{400, 426};
    struct Case {
        const char* what;
        std::optional<std::pair<double, double>> gap;
        bool colours;
        double o, top, bottom;
        bool notch, flows;
    };
    // A notch needs a gap and a band above 0; flowing also needs colours and at least one band of
    // room on both sides. With a band of 18, top 390 leaves 400 - 390 = 10 and fails, top 382
    // leaves exactly 18 and passes, and bottom 440 leaves 440 - 426 = 14 and fails.
    const Case cases[] = {
        {"no pair", std::nullopt, true, 18, 100, 900, false, false},
        {"band 0", gap, true, 0, 100, 900, false, false},
        {"no colours", gap, false, 18, 100, 900, true, false},
        {"room", gap, true, 18, 100, 900, true, true},
        {"little room above", gap, true, 18, 390, 900, true, false},
        {"exactly the band above", gap, true, 18, 382, 900, true, true},
        {"little room below", gap, true, 18, 100, 440, true, false},
    };
    for (const auto& c : cases) {
        auto n = notch(c.gap, c.colours, c.o, 150, c.top, c.bottom);
        EXPECT_EQ(n.notch, c.notch) << c.what;
        EXPECT_EQ(n.flows, c.flows) << c.what;
    }
    auto n = notch(gap, true, 18, 150, 100, 900);
    EXPECT_EQ(n.notchFrame, (Rect{150, 400, 18, 26}));
    EXPECT_EQ(n.flowUp, (Rect{150, 100, 18, 300}));
    EXPECT_EQ(n.flowDown, (Rect{150, 426, 18, 474}));
    // Both cuts are as tall as the gap, 26, and lie just outside the strip: one ends at the top,
    // 100 - 26 = 74, the other starts at the bottom, 900.
    EXPECT_EQ(n.cutUp, (Rect{150, 74, 18, 26}));
    EXPECT_EQ(n.cutDown, (Rect{150, 900, 18, 26}));
}

TEST(SeamRidgePlan, BarHeightsWithFewerBandsAndSilence) {
    std::vector<float> bands{0.5f, 1.0f, 0.01f};
    EXPECT_DOUBLE_EQ(SeamPlan::barHeight(bands, 0, true, 22), 11);
    EXPECT_DOUBLE_EQ(SeamPlan::barHeight(bands, 1, true, 22), 22);
    // 0.01 * 22 is only 0.22, so the minimum height of 2 applies.
    EXPECT_DOUBLE_EQ(SeamPlan::barHeight(bands, 2, true, 22), 2);
    EXPECT_DOUBLE_EQ(SeamPlan::barHeight(bands, 9, true, 22), 2);   // missing band
    EXPECT_DOUBLE_EQ(SeamPlan::barHeight(bands, 1, false, 22), 2);  // not hearing
}

TEST(SeamRidgePlan, RidgePointsForSilentAndFullFrames) {
    Rect r{10, 100, 43, 310};
    // An empty frame ignores the shift of 21, so x stays on the left edge.
    auto silent = SeamPlan::ridgePoints({}, 21, r);
    for (int i = 0; i < 32; ++i) {
        EXPECT_DOUBLE_EQ(silent[size_t(i)].x, 10) << i;
        EXPECT_DOUBLE_EQ(silent[size_t(i)].y, 100 + 310.0 * i / 31) << i;
    }
    // Up to 0.2 nothing moves.
    auto low = SeamPlan::ridgePoints(std::vector<double>(16, 0.2), 0, r);
    for (const auto& p : low) EXPECT_DOUBLE_EQ(p.x, 10);
    // A full frame pushes the middle points out to about 90 % of the width.
    auto full = SeamPlan::ridgePoints(std::vector<double>(16, 1.0), 0, r);
    EXPECT_NEAR(full[15].x, 10 + 0.9 * 43, 0.2);
    EXPECT_DOUBLE_EQ(full[0].x, 10);  // the envelope is 0 at both ends
    // An older frame with sound is pushed right by its shift.
    auto shifted = SeamPlan::ridgePoints(std::vector<double>(16, 1.0), 21, r);
    EXPECT_NEAR(shifted[15].x, 10 + 21 + 0.9 * (43 - 21), 0.2);
}

TEST(SeamRidgePlan, HistorySettlesInSevenTicks) {
    SeamPlan::RidgeHistory h;
    EXPECT_FALSE(h.tick(false, {}));  // flat from the start: nothing to draw
    std::vector<double> loud(16, 0.8);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(h.tick(true, loud));
    EXPECT_EQ(h.frames().size(), 7u);
    EXPECT_FALSE(h.flat());
    int ticks = 0;
    // Seven silent ticks still return true, enough to replace the seven loud frames; the eighth
    // returns false.
    while (h.tick(false, {})) {
        ++ticks;
        ASSERT_LE(ticks, 10);
    }
    EXPECT_EQ(ticks, 7);
    EXPECT_TRUE(h.flat());
    // Before seven frames exist the older silhouettes have no frame.
    SeamPlan::RidgeHistory young;
    young.tick(true, loud);
    // A single tick fills the newest place, index 6, and leaves index 0 without a frame.
    EXPECT_TRUE(young.frameFor(0).empty());
    EXPECT_EQ(young.frameFor(6), loud);
}

}  // namespace
}  // namespace vorn
