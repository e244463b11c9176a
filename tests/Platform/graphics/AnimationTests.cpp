/*
 * Checks layer animations by asking for the presentation, the layer as it looks at a given time,
 * under a test clock that moves only when told to. Animations are added under a key, timed in the
 * layer's local time and sampled at chosen moments, while the model values stay as set. The cases
 * cover repeats, fills, keyframes, springs, groups and the replacing or removing of keys. Parent
 * timing matters too: speed, offset and begin time of a layer shift everything beneath it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MediaClock.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/ShapeLayer.h"

using namespace vorn;

namespace {
double opacityAt(const Layer& l, double t) { return l.presentation(t)->opacity; }
}  // namespace

TEST(TimingFunctionTests, CurvesMapTimeToProgress) {
    auto ease = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
    // The curve is symmetric about its middle, so half the time gives half the progress, while
    // early on it lags behind.
    EXPECT_NEAR(ease.evaluate(0.5), 0.5, 1e-6);
    EXPECT_LT(ease.evaluate(0.2), 0.2);
    EXPECT_NEAR(TimingFunction().evaluate(0.3), 0.3, 1e-12);
    TimingFunction quint(0.22, 1, 0.36, 1);  // an ease-out curve
    EXPECT_GT(quint.evaluate(0.5), 0.9);
    // Time outside 0 to 1 is clamped to the nearer end, and NaN counts as 0, so no bad input
    // reaches the interpolation.
    EXPECT_EQ(quint.evaluate(-1), 0);
    EXPECT_NEAR(quint.evaluate(2), 1, 1e-9);
    EXPECT_EQ(quint.evaluate(NAN), 0);
}

TEST(AnimationTests, ReversingPulseRepeatsForEverInPhase) {
    test::MediaClock clock;
    auto layer = Layer::make();
    auto pulse = BasicAnimation::make("opacity");
    pulse->fromValue = 1.0;
    pulse->toValue = 0.55;
    pulse->duration = 0.9;
    pulse->autoreverses = true;
    pulse->repeatCount = INFINITY;
    pulse->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
    // beginTime is read in the layer's local time, so the clock time has to be converted first.
    pulse->beginTime = layer->convertTime(clock.now() + 0.05, nullptr);
    layer->addAnimation(pulse, "alert");
    double t0 = clock.now() + 0.05;
    EXPECT_EQ(opacityAt(*layer, t0 - 0.01), 1);  // before its begin: the model value
    // Half of 0.9 eases to 0.5, giving 1 + 0.5 * (0.55 - 1) = 0.775.
    EXPECT_NEAR(opacityAt(*layer, t0 + 0.45), 0.775, 1e-6);
    EXPECT_NEAR(opacityAt(*layer, t0 + 0.9), 0.55, 1e-6);
    EXPECT_NEAR(opacityAt(*layer, t0 + 1.8), 1, 1e-6);
    // There and back takes 1.8, so after 100 whole cycles another 0.9 lands on the far value
    // again.
    EXPECT_NEAR(opacityAt(*layer, t0 + 100 * 1.8 + 0.9), 0.55, 1e-6);
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"alert"});
}

TEST(AnimationTests, PowerUpFlickerHoldsDarkBeforeItsTurnAndGoesWhenDone) {
    test::MediaClock clock;
    auto layer = Layer::make();
    auto flicker = KeyframeAnimation::make("opacity");
    flicker->values = {0.0, 1.0, 0.4, 1.0};
    flicker->keyTimes = {0, 0.35, 0.55, 1};
    flicker->duration = 0.36;
    // The backwards fill shows the first value, 0, before the begin; without it the layer would
    // stand at its model value 1 until its turn.
    flicker->fillMode = FillMode::backwards;
    double start = clock.now() + 0.05 + 0.6;
    flicker->beginTime = layer->convertTime(start, nullptr);
    layer->addAnimation(flicker, "powerUp");
    EXPECT_EQ(opacityAt(*layer, clock.now()), 0);  // dark until its turn
    EXPECT_NEAR(opacityAt(*layer, start + 0.35 * 0.36), 1, 1e-9);
    EXPECT_NEAR(opacityAt(*layer, start + 0.55 * 0.36), 0.4, 1e-9);
    // 0.45 lies midway between the key times 0.35 and 0.55, so the value is midway between 1 and
    // 0.4.
    EXPECT_NEAR(opacityAt(*layer, start + 0.45 * 0.36), 0.7, 1e-9);
    EXPECT_EQ(opacityAt(*layer, start + 1), 1);  // finished: the model value again
    // The flicker ends at 0.05 + 0.6 + 0.36 = 1.01 after the start, so 2 is well past it.
    clock.advance(2);
    EXPECT_TRUE(layer->animationKeys().empty());  // removed on completion
    EXPECT_EQ(layer->animation("powerUp"), nullptr);
}

TEST(AnimationTests, DiscreteKeyframesBlink) {
    test::MediaClock clock;
    auto layer = Layer::make();
    Color on = Color::rgb(1, 0.5, 0), dim = Color::rgb(0.5, 0.25, 0);
    auto blink = KeyframeAnimation::make("backgroundColor");
    blink->values = {on, on, dim, dim};
    // In discrete mode a value holds until the next key time. The doubled 0.55 puts the switch at
    // 0.55 * 1.1 = 0.605; the time 1.8 is 0.7 into the second round, hence dim.
    blink->keyTimes = {0, 0.55, 0.55, 1};
    blink->calculationMode = KeyframeAnimation::CalculationMode::discrete;
    blink->duration = 1.1;
    blink->repeatCount = INFINITY;
    layer->addAnimation(blink, "blink");  // begin time 0: starts now
    double t0 = clock.now();
    struct Case { double at; Color want; };
    for (const Case& c : {Case{0, on}, Case{0.5, on}, Case{0.65, dim}, Case{1.09, dim}, Case{1.15, on}, Case{1.8, dim}})
        EXPECT_EQ(*layer->presentation(t0 + c.at)->backgroundColor, c.want) << c.at;
}

TEST(AnimationTests, FillForwardsKeepsTheEndAndRemovalFalseKeepsTheKey) {
    test::MediaClock clock;
    auto layer = Layer::make();
    auto a = BasicAnimation::make("position.x");
    a->toValue = 100.0;
    a->duration = 1;
    a->fillMode = FillMode::forwards;
    a->removedOnCompletion = false;
    layer->addAnimation(a, "slide");
    a->toValue = 500.0;  // the layer holds its own copy
    // With no from-value the slide starts at the model's 0, so halfway to 100 is 50; the later 500
    // would have given 250.
    EXPECT_NEAR(layer->presentation(clock.now() + 0.5)->position.x, 50, 1e-9);
    clock.advance(5);
    // Four seconds past its end the forwards fill still supplies 100, which needs the animation to
    // stay on the layer.
    EXPECT_EQ(layer->presentation()->position.x, 100);
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"slide"});
    EXPECT_EQ(layer->position.x, 0);  // the model never changed
}

TEST(AnimationTests, LayerSpeedZeroFreezesEverythingBelow) {
    test::MediaClock clock;
    auto parent = Layer::make(), child = Layer::make();
    parent->addSublayer(child);
    auto spin = BasicAnimation::make("opacity");
    spin->fromValue = 0.0;
    spin->toValue = 1.0;
    spin->duration = 10;
    child->addAnimation(spin, "loop");
    clock.advance(2);
    // The governor's pause: speed 0, time offset = the current local time.
    double t = parent->localTime(clock.now());
    // At speed 0 the local time is the offset alone, however far the clock runs. The child stays 2
    // seconds into its 10, at 0.2.
    parent->speed = 0;
    parent->timeOffset = t;
    clock.advance(5);
    EXPECT_NEAR(child->presentation()->opacity, 0.2, 1e-9);
    // Resume from where it stood.
    double paused = parent->timeOffset;
    parent->speed = 1;
    parent->timeOffset = 0;
    // Speed and offset must be reset before this line, as convertTime uses them. The new begin
    // makes local time equal paused at this moment, so one more second gives 0.3 with no jump.
    parent->beginTime = parent->convertTime(clock.now(), nullptr) - paused;
    clock.advance(1);
    EXPECT_NEAR(child->presentation()->opacity, 0.3, 1e-9);
}

TEST(AnimationTests, PathMorphStartsFromThePresentationPath) {
    test::MediaClock clock;
    auto shape = ShapeLayer::make();
    Path a = Path::rect(Rect(0, 0, 10, 10)), b = Path::rect(Rect(100, 0, 10, 10)), c = Path::rect(Rect(0, 100, 10, 10));
    auto morph = [&](const Path& to) {
        auto m = BasicAnimation::make("path");
        // Read before the new animation replaces the old one under the same key, so the morph
        // starts from the shape now on screen rather than from the model path, which is already
        // the old target.
        auto p = shape->presentation();
        auto ps = static_cast<ShapeLayer&>(*p).path;
        if (ps) m->fromValue = *ps;
        else if (shape->path) m->fromValue = *shape->path;
        m->toValue = to;
        m->duration = 1;
        shape->addAnimation(m, "path");
        shape->path = to;
    };
    morph(a);  // from nothing: an unset from-value is the layer's own (new) path, shown at once
    EXPECT_EQ(static_cast<ShapeLayer&>(*shape->presentation(clock.now() + 0.4)).path, a);
    clock.advance(1);
    morph(b);
    clock.advance(0.5);
    auto mid = static_cast<ShapeLayer&>(*shape->presentation()).path;
    ASSERT_TRUE(mid);
    EXPECT_NEAR(mid->pathBoundingBox().minX(), 50, 1e-9);
    morph(c);  // replaces the running morph, without a jump
    auto again = static_cast<ShapeLayer&>(*shape->presentation()).path;
    // No time has passed since the replacement, so the new morph is still at its start, the
    // halfway shape of the old one.
    EXPECT_NEAR(again->pathBoundingBox().minX(), 50, 1e-9);
    clock.advance(0.5);
    // Halfway from top edge 0 to 100.
    EXPECT_NEAR(static_cast<ShapeLayer&>(*shape->presentation()).path->pathBoundingBox().minY(), 50, 1e-9);
}

TEST(AnimationTests, SpringSettlesOnItsTargetAndCanOvershoot) {
    SpringAnimation soft;
    soft.damping = 5;
    double peak = 0;
    for (double t = 0; t < 2; t += 0.01) peak = std::max(peak, soft.springProgress(t));
    EXPECT_GT(peak, 1.1);  // underdamped: overshoots
    double settle = soft.settlingDuration();
    EXPECT_GT(settle, 0.5);
    // The settling time is when the spring has come to rest near its target, so it can serve as
    // the animation's duration.
    EXPECT_NEAR(soft.springProgress(settle + 0.1), 1, 0.001);
    SpringAnimation stiff;
    // Critical damping is 2 * sqrt(stiffness * mass), the least at which a spring released at rest
    // does not overshoot; the 1e-9 allows for rounding.
    stiff.damping = 2 * std::sqrt(stiff.stiffness * stiff.mass);  // critically damped
    for (double t = 0; t < 3; t += 0.01) EXPECT_LE(stiff.springProgress(t), 1 + 1e-9);
    SpringAnimation silly;
    // A negative mass and zero stiffness would put a negative or zero divisor into the spring
    // formula; only a finite result is asked for.
    silly.mass = -1;
    silly.stiffness = 0;
    EXPECT_TRUE(std::isfinite(silly.springProgress(0.5)));
}

TEST(AnimationTests, SpringAnimatesALayerProperty) {
    test::MediaClock clock;
    auto layer = Layer::make();
    auto spring = SpringAnimation::make("position.y");
    spring->fromValue = 0.0;
    spring->toValue = 100.0;
    spring->duration = spring->settlingDuration();
    layer->addAnimation(spring, "drop");
    EXPECT_NEAR(layer->presentation(clock.now() + 0.1)->position.y, spring->springProgress(0.1) * 100, 1e-9);
}

TEST(AnimationTests, GroupsTimeTheirAnimationsWithin) {
    test::MediaClock clock;
    auto layer = Layer::make();
    auto fade = BasicAnimation::make("opacity");
    fade->fromValue = 0.0;
    fade->toValue = 1.0;
    fade->duration = 1;
    auto grow = BasicAnimation::make("bounds.size.width");
    grow->fromValue = 0.0;
    grow->toValue = 100.0;
    // Counted from the group's start, not from the clock, so growing fills the second half of the
    // group's 2 seconds.
    grow->beginTime = 1;
    grow->duration = 1;
    grow->fillMode = FillMode::backwards;
    auto group = AnimationGroup::make();
    group->animations = {fade, grow};
    group->duration = 2;
    layer->bounds = Rect(0, 0, 40, 40);
    layer->addAnimation(group, "both");
    fade->toValue = 0.0;  // the layer took a deep copy
    auto at = [&](double dt) { return layer->presentation(clock.now() + dt); };
    // Still heading for 1: had the group kept the caller's fade, whose end is now 0, this would be
    // 0.
    EXPECT_NEAR(at(0.5)->opacity, 0.5, 1e-9);
    // Not begun yet, but the backwards fill gives its from-value 0 instead of the model's width
    // 40.
    EXPECT_NEAR(at(0.5)->bounds.size.width, 0, 1e-9);
    EXPECT_NEAR(at(1.5)->bounds.size.width, 50, 1e-9);
    EXPECT_NEAR(at(1.5)->opacity, 1, 1e-9);  // fade over: the model value
    // The group ended at 2 and takes its members with it, so the model's width is back.
    EXPECT_NEAR(at(2.5)->bounds.size.width, 40, 1e-9);
}

TEST(AnimationTests, RemovingOneKeyLeavesTheOthers) {
    test::MediaClock clock;
    auto layer = Layer::make();
    for (const char* key : {"alert", "powerUp", "path"}) {
        auto a = BasicAnimation::make("opacity");
        // Endless repeats keep the animations from finishing, so only the calls below change the
        // list of keys.
        a->repeatCount = INFINITY;
        layer->addAnimation(a, key);
    }
    layer->removeAnimation("alert");
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"powerUp", "path"}));
    auto again = BasicAnimation::make("opacity");
    again->repeatCount = INFINITY;
    layer->addAnimation(again, "powerUp");  // replaces, moving to the end
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"path", "powerUp"}));
}

TEST(AnimationTests, TimesConvertBetweenLayersAndRepeatDurationEnds) {
    test::MediaClock clock;
    auto root = Layer::make(), slow = Layer::make(), leaf = Layer::make();
    root->addSublayer(slow);
    slow->addSublayer(leaf);
    slow->speed = 0.5;
    slow->beginTime = 10;
    slow->timeOffset = 3;
    double t = 1234;
    // Local time is (parent time - begin) * speed + offset, here (1234 - 10) * 0.5 + 3 = 615. Root
    // and leaf keep their default timing and add nothing.
    EXPECT_NEAR(leaf->convertTime(t, nullptr), (t - 10) * 0.5 + 3, 1e-9);
    // The way back inverts it: (615 - 3) / 0.5 + 10 = 1234.
    EXPECT_NEAR(root->convertTime(leaf->convertTime(t, nullptr), leaf.get()), t, 1e-9);
    auto a = BasicAnimation::make("opacity");
    a->fromValue = 0.0;
    a->toValue = 1.0;
    a->duration = 1;
    // Two and a half passes of 1 second: the third is cut off at 100 + 2.5, and that moment
    // already counts as ended.
    a->repeatDuration = 2.5;
    a->beginTime = 100;
    EXPECT_FALSE(a->hasEnded(102.4));
    EXPECT_TRUE(a->hasEnded(102.5));
    // 2.25 seconds in is a quarter of the third pass.
    EXPECT_NEAR(a->sample(102.25)->fraction, 0.25, 1e-9);
    EXPECT_FALSE(a->sample(103));
}
