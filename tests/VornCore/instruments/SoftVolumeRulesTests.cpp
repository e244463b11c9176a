/*
 * Checks the arithmetic and wording behind a software volume: levels snap to 1/64 steps, and the
 * stored level then gives the percentage, the gain and the status lines. Key events are packed
 * into one integer and decoded back to a key and a direction. The rebuild log is stateful, so its
 * requests must run in rising time order, each answer depending on those granted before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VornCore/instruments/SoftVolumeRules.h"

namespace vorn {
namespace {

namespace R = SoftVolumeRules;

TEST(SoftVolumeRules, LevelsGainAndPercent) {
    struct Case {
        float in, stored;
        int percent;
    };
    // Snapping comes first and the percentage is rounded from the stored level: 0.51 × 64 = 32.64
    // becomes 33, and 33/64 = 51.56 % shows as 52. A half step goes up, so 1/128 stores 1/64. NaN
    // stores 0.
    const Case cases[] = {
        {0.51f, 33.0f / 64, 52}, {1.2f, 1.0f, 100}, {-0.3f, 0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0}, {0.5f, 0.5f, 50}, {1.0f / 128, 1.0f / 64, 2},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(R::quantise(c.in), c.stored) << c.in;
        EXPECT_EQ(R::percent(R::quantise(c.in)), c.percent) << c.in;
    }
    // Gain is the cube of the level: 0.515625³ ≈ 0.137 and 0.5³ = 0.125. Mute overrides any level
    // with 0.
    EXPECT_NEAR(R::gain(33.0f / 64, false), 0.137, 0.001);
    EXPECT_FLOAT_EQ(R::gain(0.5f, false), 0.125f);
    EXPECT_FLOAT_EQ(R::gain(0.8f, true), 0.0f);
    EXPECT_EQ(R::holdingLine("HDMI", 1.0f, false), "soft volume: HDMI has no volume control \u2014 Vorn holds it (100 %)");
    EXPECT_EQ(R::holdingLine("HDMI", 0.5f, true), "soft volume: HDMI has no volume control \u2014 Vorn holds it (50 %, muted)");
    EXPECT_EQ(R::standingDownLine("Speakers"), "soft volume: Speakers has its own volume \u2014 standing down");
}

TEST(SoftVolumeRules, VolumeKeys) {
    // The key code sits from bit 16 up and the state byte from bit 8, where 0x0A is a press and
    // 0x0B a release.
    auto data1 = [](int code, int state) { return int64_t(code) << 16 | int64_t(state) << 8; };
    struct Case {
        int type, subtype;
        int64_t data1;
        std::optional<R::Key> key;
        bool down;
    };
    const Case cases[] = {
        {14, 8, data1(0, 0x0A), R::Key::soundUp, true},
        {14, 8, data1(1, 0x0A), R::Key::soundDown, true},
        {14, 8, data1(7, 0x0B), R::Key::mute, false},
        {14, 8, data1(0, 0x0B), R::Key::soundUp, false},
        {14, 8, data1(2, 0x0A), std::nullopt, false},  // brightness up passes
        {14, 8, data1(3, 0x0A), std::nullopt, false},  // brightness down passes
        {14, 7, data1(0, 0x0A), std::nullopt, false},  // another subtype
        {10, 8, data1(0, 0x0A), std::nullopt, false},  // not system-defined
    };
    for (const auto& c : cases) {
        auto k = R::volumeKey(c.type, c.subtype, c.data1);
        ASSERT_EQ(k.has_value(), c.key.has_value());
        if (!k) continue;
        EXPECT_EQ(k->key, *c.key);
        EXPECT_EQ(k->down, c.down);
    }
    EXPECT_EQ(R::volumeKey(14, 8, R::data1Of(R::Key::mute, true))->key, R::Key::mute);
    EXPECT_FLOAT_EQ(R::keyStep(true), 1.0f / 64);
    EXPECT_FLOAT_EQ(R::keyStep(false), 1.0f / 16);
}

TEST(SoftVolumeRules, RebuildWindow) {
    R::RebuildLog log;
    EXPECT_TRUE(log.request(100).run);
    EXPECT_TRUE(log.request(110).run);
    EXPECT_TRUE(log.request(120).run);
    // The fourth within 60 s of the first is refused, with the time the window frees.
    auto refused = log.request(159.9);
    EXPECT_FALSE(refused.run);
    EXPECT_DOUBLE_EQ(refused.retryAt.value_or(0), 160);
    EXPECT_EQ(log.times().size(), 3u);  // a refusal is not recorded
    // Once the first is 60 s old a new one runs.
    EXPECT_TRUE(log.request(160).run);
    // The grant at 160 took the freed place, so 110, 120 and 160 now fill the window.
    EXPECT_FALSE(log.request(165).run);
}

}  // namespace
}  // namespace vorn
