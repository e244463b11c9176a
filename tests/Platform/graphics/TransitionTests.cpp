/*
 * Checks layer transitions by asking a layer for its presentation at chosen times, and completion
 * blocks by stepping the fixture's loop by hand. Both tests take their time from loop(), so the
 * results do not depend on how fast the machine runs.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/graphics/Transition.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn {
namespace {

using LayerTransition = test::UiTest;

TEST_F(LayerTransition, FadeAndPushBringTheNewContentIn) {
    auto layer = Layer::make();
    layer->setFrame(CGRect(0, 0, 100, 20));
    const double t0 = loop().now();
    struct Case {
        Transition::Type type;
        Transition::Subtype subtype;
        double dx;  // position offset at half time
    };
    // At half time a push has half the layer's width still to go: 100 × 0.5 = 50 points, negative
    // when coming from the left. The opacity is checked for every case, so a push fades in as
    // well.
    for (const Case& c : {Case{Transition::Type::fade, Transition::Subtype::fromLeft, 0},
                          Case{Transition::Type::push, Transition::Subtype::fromLeft, -50},
                          Case{Transition::Type::push, Transition::Subtype::fromRight, 50}}) {
        auto t = Transition::make(c.type, c.subtype);
        t->beginTime = t0;
        t->duration = 1;
        layer->addAnimation(t, "fade");
        const auto half = layer->presentation(t0 + 0.5);
        EXPECT_DOUBLE_EQ(half->opacity, 0.5);
        EXPECT_DOUBLE_EQ(half->position.x - layer->position.x, c.dx);
        const auto after = layer->presentation(t0 + 1.5);
        EXPECT_DOUBLE_EQ(after->opacity, 1);
        EXPECT_DOUBLE_EQ(after->position.x, layer->position.x);
    }
}

TEST_F(LayerTransition, CompletionRunsAfterTheTransactionsDuration) {
    std::vector<std::string> ran;
    Transaction::begin();
    Transaction::setAnimationDuration(0.45);
    Transaction::setCompletionBlock([&] { ran.push_back("animated"); });
    {
        // An inner transaction does not inherit the outer one's completion.
        Transaction::Scope inner(true);
        Transaction::setCompletionBlock([&] { ran.push_back("inner"); });
    }
    Transaction::commit();
    // Draining does not wait out the 0.45 seconds, so only the inner block may have run; the outer
    // one needs the clock moved.
    loop().drain();
    EXPECT_EQ(ran, std::vector<std::string>{"inner"});
    loop().advance(0.45);
    EXPECT_EQ(ran, (std::vector<std::string>{"inner", "animated"}));
}

}  // namespace
}  // namespace vorn
