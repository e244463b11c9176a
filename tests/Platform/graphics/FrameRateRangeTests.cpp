/*
 * Checks that an animation's preferred frame rate range survives being added to a layer, and that
 * a layer dump lists ranges by animation key, leaving out those at the default.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/LayerDump.h"
#include "MediaClock.h"

namespace vorn {
namespace {

TEST(FrameRateRange, CopiesKeepItAndLayerDumpsShowIt) {
    test::MediaClock clock;
    auto loop = KeyframeAnimation::make("opacity");
    loop->values = {1.0, 0.0};
    loop->repeatCount = INFINITY;
    loop->preferredFrameRateRange = {15, 30, 30};
    auto plain = BasicAnimation::make("position");
    plain->duration = 100;

    auto layer = Layer::make();
    layer->addAnimation(loop, "blink");
    layer->addAnimation(plain, "move");
    EXPECT_EQ(layer->animation("blink")->preferredFrameRateRange, (FrameRateRange{15, 30, 30}));
    EXPECT_TRUE(layer->animation("move")->preferredFrameRateRange.isDefault());

    auto dump = dumpLayerTree(*layer, clock.now());
    // The inner braces form a pair that starts with a string, so nlohmann builds an object from
    // them. "move" must not appear in it.
    EXPECT_EQ(dump["frameRates"], nlohmann::json({{"blink", {15, 30, 30}}})) << dump.dump();
    layer->removeAnimation("blink");
    // With only default ranges left, the key itself is gone, not merely empty.
    EXPECT_FALSE(dumpLayerTree(*layer, clock.now()).contains("frameRates"));
}

}  // namespace
}  // namespace vorn
