/*
 * Checks how a layer property change made through changeValue() turns into an animation. Each test
 * makes a media clock, changes a layer, then moves the clock by hand and compares the presentation
 * with the model. The model takes the new value at once, while the presentation travels there
 * under the duration, curve and switch of the open transactions. Begins and commits must balance,
 * because the transaction depth is shared by all layers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "MediaClock.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"

using namespace vorn;

namespace {

// Opacity 1 → 0 made through changeValue() inside whatever transactions `open` sets up, then the
// presentation sampled at `after` seconds.
TEST(ImplicitAnimations, FollowTheTransactionsDurationCurveAndSwitch) {
    auto easeIn = TimingFunction::named(TimingFunction::Name::easeIn);
    struct Case {
        const char* name;
        std::function<void()> open;  // begins the transactions the change is made in
        int depth;                   // how many to commit after the change
        double after;
        double expected;
        // Whether the change adds an animation, counted before the clock moves, so a case sampled
        // at its end still expects one.
        bool animates;
    };
    const Case cases[] = {
        {"outside any transaction: 0.25 s, linear", [] {}, 0, 0.125, 0.5, true},
        {"outside any transaction, done", [] {}, 0, 0.25, 0, true},
        {"an explicit duration", [] { Transaction::begin(); Transaction::setAnimationDuration(1.0); }, 1, 0.5, 0.5, true},
        {"a timing curve",
         [&] {
             // Opacity falls from 1 to 0, so halfway through the second the layer shows 1 less the
             // curve's progress at 0.5.
             Transaction::begin();
             Transaction::setAnimationDuration(1.0);
             Transaction::setAnimationTimingFunction(easeIn);
         },
         1, 0.5, 1 - easeIn.evaluate(0.5), true},
        {"actions disabled", [] { Transaction::begin(); Transaction::setDisableActions(true); }, 1, 0, 0, false},
        {"a zero duration", [] { Transaction::begin(); Transaction::setAnimationDuration(0); }, 1, 0, 0, false},
        {"a bad duration counts as zero", [] { Transaction::begin(); Transaction::setAnimationDuration(NAN); }, 1, 0, 0, false},
        {"an inner transaction inherits the outer settings",
         [] {
             // The inner transaction sets no duration, so the outer 2 s holds: 1 s in, opacity is
             // 0.5. With the default 0.25 s it would already be 0.
             Transaction::begin();
             Transaction::setAnimationDuration(2.0);
             Transaction::begin();
         },
         2, 1.0, 0.5, true},
        {"an inner transaction may disable what the outer allows",
         [] {
             Transaction::begin();
             Transaction::setAnimationDuration(2.0);
             Transaction::begin();
             Transaction::setDisableActions(true);
         },
         2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MediaClock clock;
        auto layer = Layer::make();
        c.open();
        ASSERT_TRUE(layer->changeValue("opacity", 0.0));
        // The change must come before these commits, since it reads the settings of the
        // transactions still open.
        for (int i = 0; i < c.depth; ++i) Transaction::commit();
        ASSERT_EQ(Transaction::depth(), 0);
        EXPECT_EQ(layer->opacity, 0);  // the model value changes at once
        EXPECT_EQ(layer->animationKeys().size(), c.animates ? 1u : 0u);
        clock.advance(c.after);
        EXPECT_NEAR(layer->presentation()->opacity, c.expected, 1e-6);
    }
}

TEST(ImplicitAnimations, AnInterruptingChangeStartsWhereTheLayerStands) {
    test::MediaClock clock;
    auto layer = Layer::make();
    layer->position = {0, 0};
    Transaction::begin();
    Transaction::setAnimationDuration(1.0);
    layer->changeValue("position", CGPoint{100, 0});
    clock.advance(0.5);  // shown at x 50
    // The model already says 100 but the layer shows 50, so this animation runs from 50 to 0 over
    // a fresh second: 25 after half of it, 0 at its end.
    layer->changeValue("position", CGPoint{0, 0});
    Transaction::commit();
    EXPECT_NEAR(layer->presentation()->position.x, 50, 1e-6);
    clock.advance(0.5);
    EXPECT_NEAR(layer->presentation()->position.x, 25, 1e-6);
    clock.advance(0.5);
    EXPECT_EQ(layer->presentation()->position.x, 0);
    EXPECT_TRUE(layer->animationKeys().empty());
}

TEST(ImplicitAnimations, SubclassKeysAnimateAndBadChangesChangeNothing) {
    test::MediaClock clock;
    auto shape = ShapeLayer::make();
    // A direct assignment sets the starting value without an animation, so halfway through the
    // default 0.25 s the stroke end is 0.5.
    shape->strokeEnd = 0;
    EXPECT_TRUE(shape->changeValue("strokeEnd", 1.0));
    clock.advance(0.125);
    auto shown = std::dynamic_pointer_cast<ShapeLayer>(shape->presentation());
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->strokeEnd, 0.5, 1e-6);

    auto layer = Layer::make();
    EXPECT_FALSE(layer->changeValue("noSuchKey", 1.0));
    // The key exists, but a point cannot be an opacity, so the change is refused and the model
    // stays at 1.
    EXPECT_FALSE(layer->changeValue("opacity", CGPoint{1, 1}));
    EXPECT_EQ(layer->opacity, 1);
    EXPECT_TRUE(layer->animationKeys().empty());
    // Assigning a field directly never animates.
    layer->opacity = 0.2;
    EXPECT_EQ(layer->presentation()->opacity, 0.2);
}

}  // namespace
