/*
 * Checks the layer model without drawing anything: geometry derived from stored properties, the
 * links between parents and sublayers, string key paths, and the nesting of transactions. Layers
 * are shared pointers, while a superlayer is compared as a raw pointer, so several tests check
 * both ends of a link after a change. The transaction test reads state reached through static
 * calls, so its scopes must close in order and leave the depth at zero.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/Layer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"

using namespace vorn;

TEST(LayerGeometryTests, FrameFollowsPositionAnchorBoundsAndTransform) {
    auto l = Layer::make();
    l->setFrame(CGRect(10, 20, 100, 50));
    // The anchor starts at the middle, so position is 10 + 100/2 = 60 and 20 + 50/2 = 45.
    EXPECT_EQ(l->position, (CGPoint{60, 45}));
    EXPECT_EQ(l->bounds, CGRect(0, 0, 100, 50));
    l->anchorPoint = {0, 0};
    // Changing the anchor leaves position alone, so the frame moves: its corner now sits at (60,
    // 45).
    EXPECT_EQ(l->frame(), CGRect(60, 45, 100, 50));
    l->anchorPoint = {0.5, 0.5};
    l->transform = AffineTransform::scale(2, 2);
    // Scaling works about the anchor: 200 by 100 centred on (60, 45) starts at 60 - 100 = -40 and
    // 45 - 50 = -5.
    EXPECT_EQ(l->frame(), CGRect(-40, -5, 200, 100));
    l->setFrame(CGRect(0, 0, NAN, 1));  // not a rectangle: ignored
    EXPECT_EQ(l->position, (CGPoint{60, 45}));
}

TEST(LayerTreeTests, SublayerOrderAndMoves) {
    auto root = Layer::make(), a = Layer::make(), b = Layer::make(), c = Layer::make(), other = Layer::make();
    a->name = "a"; b->name = "b"; c->name = "c";
    root->addSublayer(a);
    root->addSublayer(c);
    root->insertSublayerBelow(b, c.get());
    auto names = [&] {
        std::string s;
        for (auto& l : root->sublayers()) s += l->name;
        return s;
    };
    EXPECT_EQ(names(), "abc");
    // Inserting a layer that is already a child moves it, so "abc" becomes "bca" with no second a.
    root->insertSublayerAbove(a, c.get());
    EXPECT_EQ(names(), "bca");
    other->addSublayer(b);  // moving a layer takes it out of its old parent
    EXPECT_EQ(names(), "ca");
    EXPECT_EQ(b->superlayer(), other.get());
    c->removeFromSuperlayer();
    EXPECT_EQ(names(), "a");
    EXPECT_EQ(c->superlayer(), nullptr);
    root->removeAllSublayers();
    EXPECT_TRUE(root->sublayers().empty());
    EXPECT_EQ(a->superlayer(), nullptr);
}

TEST(LayerTreeTests, CyclesAreRefused) {
    auto root = Layer::make(), child = Layer::make();
    root->addSublayer(child);
    // The root is already the child's ancestor, so this call must leave both ends of the link
    // untouched.
    child->addSublayer(root);
    child->addSublayer(child);
    EXPECT_TRUE(child->sublayers().empty());
    EXPECT_EQ(root->superlayer(), nullptr);
    root->setMask(root);
    EXPECT_EQ(root->mask(), nullptr);
}

TEST(LayerTreeTests, SublayersOutliveAParentThatGoes) {
    auto child = Layer::make();
    {
        auto parent = Layer::make();
        parent->addSublayer(child);
    }
    EXPECT_EQ(child->superlayer(), nullptr);
}

TEST(LayerTreeTests, KeyPathsReadAndWriteTheProperties) {
    auto s = ShapeLayer::make();
    EXPECT_TRUE(s->setValue("position.x", 12.0));
    EXPECT_TRUE(s->setValue("transform.scale", 2.0));
    // Scale was written first and must survive this write, since both are read back from the one
    // transform below.
    EXPECT_TRUE(s->setValue("transform.rotation.z", M_PI / 2));
    EXPECT_TRUE(s->setValue("fillColor", AnimValue()));
    EXPECT_TRUE(s->setValue("hidden", true));
    EXPECT_FALSE(s->setValue("opacity", Color::white()));  // wrong kind: refused
    EXPECT_FALSE(s->setValue("noSuchKey", 1.0));
    EXPECT_EQ(s->position.x, 12);
    EXPECT_NEAR(std::get<double>(s->value("transform.scale")), 2, 1e-9);
    EXPECT_NEAR(std::get<double>(s->value("transform.rotation")), M_PI / 2, 1e-9);
    EXPECT_FALSE(s->fillColor);
    EXPECT_TRUE(s->hidden);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s->value("noSuchKey")));
}

TEST(TransactionTests, NestAndCarryTheActionsFlag) {
    EXPECT_FALSE(Transaction::disableActions());  // the implicit transaction allows actions
    {
        Transaction::Scope outer(false);
        EXPECT_FALSE(Transaction::disableActions());
        {
            // A scope made without an argument disables actions, and closing it brings back the
            // outer scope's flag.
            Transaction::Scope inner;
            EXPECT_TRUE(Transaction::disableActions());
            EXPECT_EQ(Transaction::depth(), 2);
        }
        EXPECT_FALSE(Transaction::disableActions());
    }
    Transaction::commit();  // unbalanced: ignored
    EXPECT_EQ(Transaction::depth(), 0);
}
