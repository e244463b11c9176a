/*
 * Follows a voice level from raw samples to a published value: squares are summed over a subset of
 * the samples, the root mean square is mapped to a range of 0 to 1, and a stateful smoother
 * decides what is shown and when. The smoother is driven with made-up times, so the test never
 * waits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VornCore/theme/VoiceMeter.h"

namespace vorn {
namespace {

// The length is given in bytes, and only whole four-byte samples count. Indices 0, 4, 8 are used,
// so the 9s must never reach the sum: nine floats give 1 + 4 + 9 = 14. With 19 bytes there are
// four whole samples, so index 4 is left out.
TEST(VoiceLevelMeter, EveryFourthWholeSampleIsSquared) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        size_t bytes;
        float sum;
        uint32_t count;
    };
    const std::vector<Case> cases = {
        {"seven floats: samples 0 and 4", {1, 9, 9, 9, 2, 9, 9}, 28, 5, 2},
        {"eight floats", {1, 9, 9, 9, 2, 9, 9, 9}, 32, 5, 2},
        {"nine floats", {1, 9, 9, 9, 2, 9, 9, 9, 3}, 36, 14, 3},
        {"fewer than four bytes", {1}, 3, 0, 0},
        {"a trailing partial sample is ignored", {1, 9, 9, 9, 2}, 19, 1, 1},
        {"no bytes", {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float sum = 0;
        uint32_t count = 0;
        VoiceMeter::accumulate(c.samples.empty() ? nullptr : c.samples.data(), c.bytes, sum, count);
        EXPECT_FLOAT_EQ(sum, c.sum);
        EXPECT_EQ(count, c.count);
    }
    // With nothing counted there is no mean to take, so the result is empty instead of a division
    // by zero.
    EXPECT_EQ(VoiceMeter::level(0, 0), std::nullopt);
}

// The points fit the square root of (rms − 0.006) / 0.12, clamped to 0 and 1: 0.03 / 0.12 = 0.25,
// whose root is 0.5. Not-a-number must give 0, since it would otherwise stay in the smoothed
// value.
TEST(VoiceLevelMeter, TheLevelCurve) {
    struct Case {
        float rms;
        float level;
    };
    for (const Case& c : {Case{0, 0}, Case{0.006f, 0}, Case{0.036f, 0.5f}, Case{0.126f, 1}, Case{0.5f, 1}, Case{NAN, 0}})
        EXPECT_NEAR(VoiceMeter::levelFromRMS(c.rms), c.level, 1e-5) << c.rms;
}

// A rise covers 0.6 of the remaining distance per step: 0.6, then 0.6 + 0.6 × 0.4 = 0.84, then
// 0.936. A fall multiplies by 0.82.
TEST(VoiceLevelMeter, SmoothingRisesQuicklyDecaysSlowlyAndPublishesThirtyTimesASecond) {
    VoiceMeter::Smoother s;
    double t = 1000;
    // The first callback publishes at once: the last publication is at time 0.
    EXPECT_NEAR(*s.step(1, t), 0.6, 1e-6);
    t += 0.04;
    EXPECT_NEAR(*s.step(1, t), 0.84, 1e-6);
    t += 0.04;
    EXPECT_NEAR(*s.step(1, t), 0.936, 1e-6);
    t += 0.01;  // within 1/30 s of the last publication: measured, not published
    EXPECT_EQ(s.step(1, t), std::nullopt);
    // Read after the unpublished step, which still moved the smoothed value; the decay below
    // starts from here and not from the last published 0.936.
    float before = s.smoothed;
    t += 0.04;
    auto quiet = s.step(0, t);
    EXPECT_NEAR(*quiet, before * 0.82f, 1e-6);
    int published = 0;
    std::optional<float> last;
    // Steps of 0.04 s are longer than 1/30 s, so all 40 publish. The smoothed value itself only
    // shrinks towards 0; the published one is cut to exactly 0.
    for (int i = 0; i < 40; ++i) {
        t += 0.04;
        if (auto p = s.step(0, t)) {
            ++published;
            last = p;
        }
    }
    EXPECT_EQ(published, 40);
    EXPECT_EQ(*last, 0) << "below 0.02 publishes 0";
    EXPECT_GT(s.smoothed, 0);
}

}  // namespace
}  // namespace vorn
