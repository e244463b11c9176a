/*
 * Pins the pseudo-random pattern of the data panel: the raw noise values, how many rows and
 * columns fit a size, and the tones and codes derived from row, column and beat. The functions
 * keep no state between calls as far as these tests rely on them, so the same inputs must always
 * give the same picture.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "VornCore/console/DataNoise.h"

namespace vorn {
namespace {

TEST(DataPanelNoise, GoldenValues) {
    struct Case {
        int64_t r, k, t, n;
    };
    // Exact results, so a change to the arithmetic shows at once. The last case uses a time of
    // 2^62 to cover values close to the int64_t limit.
    const Case cases[] = {{0, 0, 0, 464860068},
                          {3, 99, 5, 546315205},
                          {7, 12, 40, 1063573137},
                          {40, 3, int64_t(1) << 62, 1672986087}};
    for (const auto& c : cases) EXPECT_EQ(DataNoise::noise(c.r, c.k, c.t), c.n) << c.r << "," << c.k << "," << c.t;
}

TEST(DataPanelNoise, GridBounds) {
    struct Case {
        double w, h;
        int rows, columns;
    };
    // Cases straddle the limits: a width of 99 or a height of 59 gives no grid, 60 gives four
    // rows, and the first column appears at a width of 102.
    const Case cases[] = {{99, 200, 0, 0}, {100, 59, 0, 0}, {100, 60, 4, 0}, {101, 60, 4, 0}, {102, 60, 4, 1}, {146, 150, 10, 2}};
    for (const auto& c : cases) {
        auto g = DataNoise::grid(c.w, c.h);
        EXPECT_EQ(g.rows, c.rows) << c.w << "x" << c.h;
        EXPECT_EQ(g.columns, c.columns) << c.w << "x" << c.h;
    }
}

TEST(DataPanelNoise, ResidueCountsNormalAndAlert) {
    // Over many cells the tones come out near 1/12 bright and 3/12 mid normally, 3/12 each in alert.
    int bright = 0, mid = 0, alertBright = 0, alertMid = 0, n = 0;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 30; ++c) {
            ++n;
            auto t = DataNoise::cellTone(r, c, 6, false);
            bright += t == DataNoise::Tone::bright;
            mid += t == DataNoise::Tone::mid;
            auto a = DataNoise::cellTone(r, c, 6, true);
            alertBright += a == DataNoise::Tone::bright;
            alertMid += a == DataNoise::Tone::mid;
            // The residue decides: the same residue never gives a dimmer tone in alert.
            EXPECT_GE(int(a), int(t));
        }
    // Of 1200 cells about 100 should be bright; the tolerance of 0.03 allows 36 either way.
    EXPECT_NEAR(double(bright) / n, 1.0 / 12, 0.03);
    EXPECT_NEAR(double(mid) / n, 3.0 / 12, 0.04);
    EXPECT_NEAR(double(alertBright) / n, 3.0 / 12, 0.04);
    EXPECT_NEAR(double(alertMid) / n, 3.0 / 12, 0.04);
    for (int r = 0; r < 10; ++r) EXPECT_TRUE(DataNoise::trailBright(r, 3, true));
}

TEST(DataPanelNoise, PatternStepsEveryTwoFourAndEightBeats) {
    for (int r = 0; r < 8; ++r) {
        // Both beats of each pair lie in the same step: 4 and 5 for tones, 4 to 7 for trails, 8 to
        // 15 for codes.
        EXPECT_EQ(DataNoise::cellTone(r, 1, 4, false), DataNoise::cellTone(r, 1, 5, false));
        EXPECT_EQ(DataNoise::trailBright(r, 4, false), DataNoise::trailBright(r, 7, false));
        int64_t s = DataNoise::seed(r);
        EXPECT_EQ(DataNoise::code(s, 8), DataNoise::code(s, 15));
        EXPECT_EQ(DataNoise::code(s, 0).size(), 3u);
    }
    // Seed 0 advances by 1 every 8 beats; seed 68 (68 mod 5 = 3) by 4.
    EXPECT_EQ(DataNoise::code(0, 0), "000");
    EXPECT_EQ(DataNoise::code(0, 8), "001");
    // Seed 68 starts at 4, and 16 beats make two steps of 4, giving 12, padded to three digits.
    EXPECT_EQ(DataNoise::code(68, 16), "012");
    EXPECT_EQ(DataNoise::code(15984, 8), "004");  // 999 + 5 wraps
}

}  // namespace
}  // namespace vorn
