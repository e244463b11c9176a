#include <gtest/gtest.h>

#include <cmath>

#include "Platform/graphics/EmitterLayer.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/LayerDamage.h"
#include "Platform/graphics/ShapeLayer.h"

namespace vorn {
namespace {

// Where a layer draws is found as the renderer places it: every step up adds the superlayer's frame
// origin less its bounds origin, a transform is taken with it, and what cannot be told from the model
// (emitters, sublayer transforms, a moving ancestor) is none.
TEST(LayerDamage, AChangedLayerIsPlacedWhereTheRendererDrawsIt) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Layer>(Layer& root)> build;
        std::optional<CGRect> expected;
    };
    const std::vector<Case> cases{
        {"a layer in a layer", [](Layer& root) {
             auto panel = Layer::make();
             panel->setFrame(CGRect(100, 50, 300, 200));
             root.addSublayer(panel);
             auto cell = Layer::make();
             cell->setFrame(CGRect(10, 20, 30, 10));
             panel->addSublayer(cell);
             return cell;
         }, CGRect(110, 70, 30, 10)},
        {"a scrolled superlayer (bounds origin)", [](Layer& root) {
             auto panel = Layer::make();
             panel->setFrame(CGRect(100, 50, 300, 200));
             panel->bounds.origin = CGPoint{0, 40};
             root.addSublayer(panel);
             auto cell = Layer::make();
             cell->setFrame(CGRect(10, 60, 30, 10));
             panel->addSublayer(cell);
             return cell;
         }, CGRect(110, 70, 30, 10)},
        {"a bar scaled about its centre", [](Layer& root) {
             auto bar = Layer::make();
             bar->setFrame(CGRect(20, 20, 10, 100));
             bar->transform = AffineTransform::scale(1, 0.5);
             root.addSublayer(bar);
             return bar;
         }, CGRect(20, 45, 10, 50)},
        {"a shape whose path leaves its bounds", [](Layer& root) {
             auto shape = ShapeLayer::make();
             shape->setFrame(CGRect(10, 10, 0, 0));
             Path p;
             p.addRect(CGRect(5, 5, 40, 20));
             shape->path = p;
             root.addSublayer(shape);
             return std::static_pointer_cast<Layer>(shape);
         }, CGRect(15, 15, 40, 20)},
        {"an emitter", [](Layer& root) {
             auto e = EmitterLayer::make();
             e->setFrame(CGRect(0, 0, 10, 10));
             root.addSublayer(e);
             return std::static_pointer_cast<Layer>(e);
         }, std::nullopt},
        {"under a sublayer transform", [](Layer& root) {
             auto panel = Layer::make();
             panel->setFrame(CGRect(0, 0, 100, 100));
             panel->sublayerTransform = AffineTransform::scale(2, 2);
             root.addSublayer(panel);
             auto cell = Layer::make();
             cell->setFrame(CGRect(10, 10, 10, 10));
             panel->addSublayer(cell);
             return cell;
         }, std::nullopt},
        {"under an animated layer", [](Layer& root) {
             auto panel = Layer::make();
             panel->setFrame(CGRect(0, 0, 100, 100));
             auto slide = BasicAnimation::make("position.x");
             slide->fromValue = AnimValue(0.0);
             slide->toValue = AnimValue(50.0);
             slide->duration = 1;
             panel->addAnimation(slide, "slide");
             root.addSublayer(panel);
             auto cell = Layer::make();
             cell->setFrame(CGRect(10, 10, 10, 10));
             panel->addSublayer(cell);
             return cell;
         }, std::nullopt},
    };
    for (const auto& c : cases) {
        auto root = Layer::make();
        root->setFrame(CGRect(0, 0, 800, 600));
        auto changed = c.build(*root);
        auto place = LayerDamage::placeInRoot(*changed);
        ASSERT_EQ(place.has_value(), c.expected.has_value()) << c.what;
        if (!place) continue;
        EXPECT_NEAR(place->minX(), c.expected->minX(), 1e-9) << c.what;
        EXPECT_NEAR(place->minY(), c.expected->minY(), 1e-9) << c.what;
        EXPECT_NEAR(place->width(), c.expected->width(), 1e-9) << c.what;
        EXPECT_NEAR(place->height(), c.expected->height(), 1e-9) << c.what;
    }
}

// The reach is what the renderer may draw beyond a layer's rectangle: the widest shadow (three
// radii and its offset), blurs (three radii), a stroke's width, whatever layer of the tree they are on.
TEST(LayerDamage, TheReachOfATreeCoversItsWidestShadowBlurOrStroke) {
    auto root = Layer::make();
    EXPECT_EQ(LayerDamage::reach(*root), 0);
    auto deep = Layer::make();
    auto mid = Layer::make();
    root->addSublayer(mid);
    mid->addSublayer(deep);
    deep->shadowOpacity = 0.5;
    deep->shadowRadius = 4;
    deep->shadowOffset = CGSize{2, -3};
    EXPECT_NEAR(LayerDamage::reach(*root), 3 * 4 + 2 + 3, 1e-9);
    mid->filters.push_back(LayerFilter{"CIGaussianBlur", 10});
    EXPECT_NEAR(LayerDamage::reach(*root), 30, 1e-9);
    mid->filters.clear();
    deep->shadowColor.reset();
    EXPECT_EQ(LayerDamage::reach(*root), 0) << "a shadow without a colour draws none";
    mid->filters.push_back(LayerFilter{"CIGaussianBlur", 10});
    auto stroke = ShapeLayer::make();
    stroke->lineWidth = 40;
    root->addSublayer(stroke);
    EXPECT_NEAR(LayerDamage::reach(*root), 30, 1e-9) << "a shape without a stroke draws none";
    stroke->strokeColor = Color::black();
    EXPECT_NEAR(LayerDamage::reach(*root), 40, 1e-9);
}

}  // namespace
}  // namespace vorn
