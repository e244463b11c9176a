#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/EmitterLayer.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/LayerDamage.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/ShapeLayer.h"

namespace vorn {
namespace {

// A panel of the given frame in root, made as `dress` says before it joins the tree, holding one
// cell: the cell is what each case asks to be placed.
std::shared_ptr<Layer> cellInDamagePanel(Layer& root, CGRect panelFrame, CGRect cellFrame,
                                         const std::function<void(Layer&)>& dress = {}) {
    auto panel = Layer::make();
    panel->setFrame(panelFrame);
    if (dress) dress(*panel);
    root.addSublayer(panel);
    auto cell = Layer::make();
    cell->setFrame(cellFrame);
    panel->addSublayer(cell);
    return cell;
}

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
             return cellInDamagePanel(root, CGRect(100, 50, 300, 200), CGRect(10, 20, 30, 10));
         }, CGRect(110, 70, 30, 10)},
        {"a scrolled superlayer (bounds origin)", [](Layer& root) {
             return cellInDamagePanel(root, CGRect(100, 50, 300, 200), CGRect(10, 60, 30, 10),
                                      [](Layer& panel) { panel.bounds.origin = CGPoint{0, 40}; });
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
             return cellInDamagePanel(root, CGRect(0, 0, 100, 100), CGRect(10, 10, 10, 10),
                                      [](Layer& panel) { panel.sublayerTransform = AffineTransform::scale(2, 2); });
         }, std::nullopt},
        {"under an animated layer", [](Layer& root) {
             return cellInDamagePanel(root, CGRect(0, 0, 100, 100), CGRect(10, 10, 10, 10), [](Layer& panel) {
                 auto slide = BasicAnimation::make("position.x");
                 slide->fromValue = AnimValue(0.0);
                 slide->toValue = AnimValue(50.0);
                 slide->duration = 1;
                 panel.addAnimation(slide, "slide");
             });
         }, std::nullopt},
        {"under a layer whose colour fades", [](Layer& root) {
             return cellInDamagePanel(root, CGRect(100, 0, 100, 100), CGRect(10, 10, 10, 10), [](Layer& panel) {
                 auto fade = BasicAnimation::make("backgroundColor");
                 fade->toValue = AnimValue(Color::rgb(1, 0, 0));
                 fade->duration = 1;
                 panel.addAnimation(fade, "fade");
             });
         }, CGRect(110, 10, 10, 10)},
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

// What animations under way change from frame to frame: an animation that only recolours changes
// where its layer draws (a shape's fill only inside its subpaths, an opacity the layers under it
// too), one that moves anything or sits in a mask may change anything; and a slow fade needs fewer
// frames than the display gives, unless another animation needs them all or one asks for its own rate.
TEST(LayerDamage, AnimationsUnderWayChangeWhereTheyDrawAtTheRateTheyNeed) {
    auto animation = [](const char* key, double seconds) {
        auto a = BasicAnimation::make(key);
        if (std::string(key) == "position.x") a->toValue = AnimValue(50.0);
        else if (std::string(key) == "opacity") a->toValue = AnimValue(0.2);
        else a->toValue = AnimValue(Color::rgb(1, 0, 0));
        a->duration = seconds;
        return a;
    };
    // Two thin segments along the top and the bottom of a screen, 10 points in.
    auto segments = [](Layer& root) {
        auto shape = ShapeLayer::make();
        shape->setFrame(CGRect(10, 10, 0, 0));
        Path p;
        p.addRect(CGRect(0, 0, 100, 4));
        p.addRect(CGRect(0, 500, 100, 4));
        shape->path = p;
        shape->fillColor = Color::white();
        root.addSublayer(shape);
        return shape;
    };
    struct Case {
        const char* what;
        std::function<void(Layer& root)> build;
        bool any;
        std::optional<std::vector<CGRect>> places;
        double framesPerSecond;
    };
    const std::vector<Case> cases{
        {"nothing under way", [&](Layer& root) { segments(root); }, false, std::vector<CGRect>{}, 0},
        {"a segmented rail's fill fading", [&](Layer& root) { segments(root)->addAnimation(animation("fillColor", 1.4), "cycle"); },
         true, std::vector<CGRect>{CGRect(10, 10, 100, 4), CGRect(10, 510, 100, 4)}, LayerDamage::kSlowestFadeFrameRate},
        {"a shape's background fading", [&](Layer& root) {
             auto shape = segments(root);
             shape->bounds.size = CGSize{40, 30};
             shape->addAnimation(animation("backgroundColor", 2), "tint");
         }, true, std::vector<CGRect>{CGRect(-10, -5, 100, 504), CGRect(-10, -5, 40, 30)}, LayerDamage::kSlowestFadeFrameRate},
        {"a panel's opacity, with a cell outside its bounds", [&](Layer& root) {
             auto panel = Layer::make();
             panel->setFrame(CGRect(100, 50, 300, 200));
             auto cell = Layer::make();
             cell->setFrame(CGRect(350, 10, 100, 20));
             panel->addSublayer(cell);
             root.addSublayer(panel);
             panel->addAnimation(animation("opacity", 0.3), "fade");
         }, true, std::vector<CGRect>{CGRect(100, 50, 300, 200), CGRect(450, 60, 100, 20)}, 0},
        {"a slide", [&](Layer& root) { segments(root)->addAnimation(animation("position.x", 2), "slide"); }, true, std::nullopt, 0},
        {"a fade in a mask", [&](Layer& root) {
             auto masked = Layer::make();
             masked->setFrame(CGRect(0, 0, 100, 100));
             auto mask = ShapeLayer::make();
             mask->path = Path::rect(CGRect(0, 0, 50, 50));
             masked->setMask(mask);
             root.addSublayer(masked);
             mask->addAnimation(animation("fillColor", 2), "fade");
         }, true, std::nullopt, LayerDamage::kSlowestFadeFrameRate},
        {"a slow fade beside a short one", [&](Layer& root) {
             auto shape = segments(root);
             shape->addAnimation(animation("fillColor", 1.4), "cycle");
             shape->addAnimation(animation("strokeColor", 0.25), "flash");
         }, true, std::vector<CGRect>{CGRect(10, 10, 100, 4), CGRect(10, 510, 100, 4)}, 0},
        {"an accent step easing in and out over 1.4 s", [&](Layer& root) {
             auto step = animation("fillColor", 1.4);
             step->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
             segments(root)->addAnimation(step, "cycle");
         }, true, std::vector<CGRect>{CGRect(10, 10, 100, 4), CGRect(10, 510, 100, 4)}, 7},
        {"a slide that asks for 10 frames a second", [&](Layer& root) {
             auto slide = animation("position.x", 2);
             slide->preferredFrameRateRange = FrameRateRange{5, 15, 10};
             segments(root)->addAnimation(slide, "slide");
         }, true, std::nullopt, 10},
    };
    for (const auto& c : cases) {
        auto root = Layer::make();
        root->setFrame(CGRect(0, 0, 800, 600));
        c.build(*root);
        const LayerDamage::Animated found = LayerDamage::animated(*root, currentMediaTime());
        EXPECT_EQ(found.any, c.any) << c.what;
        ASSERT_EQ(found.places.has_value(), c.places.has_value()) << c.what;
        if (found.places) {
            EXPECT_EQ(*found.places, *c.places) << c.what;
        }
        EXPECT_EQ(found.framesPerSecond, c.framesPerSecond) << c.what;
    }
}

// A slow fade is drawn at the slowest rate at which no frame steps a fifth of the way or more, for
// every named timing curve and the lengths fades have; never faster than the display's slow-fade
// rate, never slower than its floor. The rails' accent step takes 10 frames, not the 18 a tenth of
// the way asked for.
TEST(LayerDamage, ASlowFadeStepsUnderAFifthOfTheWayAFrame) {
    using Name = TimingFunction::Name;
    for (Name name : {Name::linear, Name::easeIn, Name::easeOut, Name::easeInEaseOut, Name::systemDefault})
        for (double seconds : {1.0, 1.4, 2.0, 3.0}) {
            auto fade = BasicAnimation::make("fillColor");
            fade->duration = seconds;
            fade->timingFunction = TimingFunction::named(name);
            const double rate = LayerDamage::slowFadeFrameRate(*fade);
            EXPECT_GE(rate, LayerDamage::kSlowestFadeFrameRate);
            EXPECT_LE(rate, LayerDamage::kSlowFadeFrameRate);
            if (rate >= LayerDamage::kSlowFadeFrameRate) continue;  // the most a fade is given
            const TimingFunction curve = TimingFunction::named(name);
            const double frame = 1 / (rate * seconds);  // of the fade, a frame apart
            double largest = 0;
            for (double x = 0; x < 1; x += 0.001) largest = std::max(largest, curve.evaluate(x + frame) - curve.evaluate(x));
            EXPECT_LT(largest, LayerDamage::kLargestFadeStep) << int(name) << ", " << seconds << " s at " << rate;
        }
    auto accentStep = BasicAnimation::make("fillColor");
    accentStep->duration = 1.4;
    accentStep->timingFunction = TimingFunction::named(Name::easeInEaseOut);
    EXPECT_EQ(LayerDamage::slowFadeFrameRate(*accentStep), 7);
}

// A fade's frames are blends of the pictures at its ends only while every animation in the tree is a
// basic fade of a colour between two colours of one alpha, all on one clock: anything else that may
// change between the ends, or not in step with the rest, finds none. The ends lie within every fade,
// and the weight of a frame follows the curve from the one to the other.
TEST(LayerDamage, OneLinearFadeIsFoundOnlyWhileEveryAnimationKeepsItsClock) {
    auto clock = std::make_shared<ManualClock>(100.0);
    RunLoop media(clock);
    RunLoop::setMain(&media);
    std::shared_ptr<void> restore(nullptr, [](void*) { RunLoop::setMain(nullptr); });
    const TimingFunction easing = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
    auto fade = [&](const char* key, double begin, Color to = Color::rgb(1, 0, 0)) {
        auto a = BasicAnimation::make(key);
        a->fromValue = Color::rgb(0, 0, 1);
        a->toValue = to;
        a->beginTime = begin;
        a->duration = 1.4;
        a->timingFunction = easing;
        return a;
    };
    auto segment = [](Layer& root) {
        auto shape = ShapeLayer::make();
        shape->setFrame(CGRect(0, 0, 800, 600));
        shape->path = Path::rect(CGRect(10, 10, 100, 4));
        root.addSublayer(shape);
        return shape;
    };
    struct Case {
        const char* what;
        std::function<void(Layer& root)> build;
        bool found;
    };
    const std::vector<Case> cases{
        {"four segments stepping together", [&](Layer& root) {
             for (int i = 0; i < 4; ++i) segment(root)->addAnimation(fade("fillColor", 100), "cycle");
         }, true},
        {"a stroke and a background begun in one turn of the loop", [&](Layer& root) {
             segment(root)->addAnimation(fade("strokeColor", 100), "a");
             segment(root)->addAnimation(fade("backgroundColor", 100.0004), "b");
         }, true},
        {"begun 5 ms apart", [&](Layer& root) {
             segment(root)->addAnimation(fade("fillColor", 100), "a");
             segment(root)->addAnimation(fade("fillColor", 100.005), "b");
         }, false},
        {"of two lengths", [&](Layer& root) {
             auto shorter = fade("fillColor", 100);
             shorter->duration = 1;
             segment(root)->addAnimation(fade("fillColor", 100), "a");
             segment(root)->addAnimation(shorter, "b");
         }, false},
        {"on two curves", [&](Layer& root) {
             auto linear = fade("fillColor", 100);
             linear->timingFunction.reset();
             segment(root)->addAnimation(fade("fillColor", 100), "a");
             segment(root)->addAnimation(linear, "b");
         }, false},
        {"to a colour of another alpha", [&](Layer& root) {
             segment(root)->addAnimation(fade("fillColor", 100, Color::rgb(1, 0, 0).withAlpha(0.5)), "a");
         }, false},
        {"from the colour shown (no from-value)", [&](Layer& root) {
             auto a = fade("fillColor", 100);
             a->fromValue.reset();
             segment(root)->addAnimation(a, "a");
         }, false},
        {"that turns back", [&](Layer& root) {
             auto a = fade("fillColor", 100);
             a->autoreverses = true;
             segment(root)->addAnimation(a, "a");
         }, false},
        {"of an opacity", [&](Layer& root) {
             auto a = fade("opacity", 100);
             a->fromValue = AnimValue(1.0);
             a->toValue = AnimValue(0.5);
             segment(root)->addAnimation(a, "a");
         }, false},
        {"beside a slide", [&](Layer& root) {
             auto slide = BasicAnimation::make("position.x");
             slide->toValue = AnimValue(50.0);
             slide->duration = 1.4;
             slide->beginTime = 100;
             segment(root)->addAnimation(fade("fillColor", 100), "a");
             segment(root)->addAnimation(slide, "slide");
         }, false},
        {"beside a fade kept after its end", [&](Layer& root) {
             auto kept = fade("fillColor", 98);
             kept->fillMode = FillMode::forwards;
             kept->removedOnCompletion = false;
             segment(root)->addAnimation(fade("fillColor", 100), "a");
             segment(root)->addAnimation(kept, "kept");
         }, false},
        {"beside one that begins later", [&](Layer& root) {
             segment(root)->addAnimation(fade("fillColor", 100), "a");
             segment(root)->addAnimation(fade("fillColor", 100.5), "later");
         }, false},
        {"beside an emitter", [&](Layer& root) {
             segment(root)->addAnimation(fade("fillColor", 100), "a");
             root.addSublayer(EmitterLayer::make());
         }, false},
        {"in a mask", [&](Layer& root) {
             auto host = segment(root);
             auto mask = ShapeLayer::make();
             mask->path = Path::rect(CGRect(0, 0, 50, 50));
             host->setMask(mask);
             mask->addAnimation(fade("fillColor", 100), "a");
         }, false},
    };
    clock->set(100.3);
    for (const auto& c : cases) {
        auto root = Layer::make();
        root->setFrame(CGRect(0, 0, 800, 600));
        c.build(*root);
        const LayerDamage::Animated found = LayerDamage::animated(*root, 100.3);
        EXPECT_TRUE(found.any) << c.what;
        ASSERT_EQ(found.fade.has_value(), c.found) << c.what;
        if (!found.fade) continue;
        EXPECT_GE(found.fade->from, 100) << c.what << ": within every fade";
        EXPECT_LE(found.fade->from, 100.3) << c.what;
        EXPECT_LT(found.fade->to, 101.4) << c.what << ": before every fade ends";
        EXPECT_GT(found.fade->to, 101.39) << c.what;
        EXPECT_EQ(found.fade->weight(found.fade->from), 0) << c.what;
        EXPECT_EQ(found.fade->weight(found.fade->to), 1) << c.what;
        EXPECT_NEAR(found.fade->weight(found.fade->from + 0.7), easing.evaluate(0.5), 1e-3) << c.what;
    }
    // Once the last frame is near, none: that one is drawn afresh, with the colour the fade ends on.
    auto root = Layer::make();
    segment(*root)->addAnimation(fade("fillColor", 100), "a");
    EXPECT_TRUE(LayerDamage::animated(*root, 101.3).fade);
    EXPECT_FALSE(LayerDamage::animated(*root, 101.39995).fade);
}

// The moments a fade needs a frame at take steps of one size along its curve: where an ease in and
// out is flat (its start and end) they lie further apart than in its middle, and the last is its end.
TEST(LayerDamage, AFadesStepsAreOneSizeAllAlongItsCurve) {
    const struct {
        const char* what;
        TimingFunction curve;
        bool flatEnds;
    } cases[] = {
        {"linear", TimingFunction::named(TimingFunction::Name::linear), false},
        {"ease in and out", TimingFunction::named(TimingFunction::Name::easeInEaseOut), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LayerDamage::LinearFade fade{100, 101.4, 1.4, c.curve};
        std::vector<double> at{fade.from};
        while (at.back() < fade.to && at.size() < 20) at.push_back(fade.nextStep(at.back(), 0.2));
        ASSERT_EQ(at.size(), 6u) << "five steps of a fifth";
        EXPECT_EQ(at.back(), fade.to);
        for (size_t i = 1; i + 1 < at.size(); ++i) {
            EXPECT_NEAR(fade.weight(at[i]) - fade.weight(at[i - 1]), 0.2, 1e-3) << i;
            EXPECT_LT(fade.weight(at[i] - 0.002) - fade.weight(at[i - 1]), 0.2) << i << ": the first moment that far";
        }
        if (c.flatEnds) EXPECT_GT(at[1] - at[0], 1.5 * (at[3] - at[2])) << "the flat start is crossed in one step";
    }
    LayerDamage::LinearFade fade{100, 101.4, 1.4, TimingFunction::named(TimingFunction::Name::linear)};
    EXPECT_EQ(fade.nextStep(101.3, 0.2), fade.to) << "no step left before the end";
    EXPECT_EQ(fade.nextStep(102, 0.2), fade.to) << "past the end";
}

}  // namespace
}  // namespace vorn
