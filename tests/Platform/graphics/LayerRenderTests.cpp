#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "MediaClock.h"
#include "Platform/graphics/EmitterLayer.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/LayerDump.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"

using namespace vorn;

namespace {
const Color kRed = Color::rgb(1, 0, 0), kGreen = Color::rgb(0, 1, 0), kBlue = Color::rgb(0, 0, 1);

std::shared_ptr<Layer> box(CGRect frame, Color c) {
    auto l = Layer::make();
    l->setFrame(frame);
    l->backgroundColor = c;
    return l;
}

// A blue painting over `area` on a white root, with rounded holes cut out of it by an even-odd mask.
std::shared_ptr<Layer> paintingWithHoles(CGRect area, const std::vector<std::pair<CGRect, double>>& holes) {
    auto root = box(area, Color::white());
    auto container = box(area, kBlue);
    auto cutouts = ShapeLayer::make();
    cutouts->fillRule = FillRule::evenOdd;
    Path mask = Path::rect(area);
    for (const auto& [hole, radius] : holes) mask.addRoundedRect(hole, radius);
    cutouts->path = mask;
    container->setMask(cutouts);
    root->addSublayer(container);
    return root;
}

// Pixel colour in points of a 2× render, compared at 8-bit precision.
std::string at(const Bitmap& b, double x, double y) { return b.pixel(int(x * 2), int(y * 2)).hex(); }
}  // namespace

TEST(LayerRenderTests, PlacesLayersAtTwiceTheScaleWithTopLeftOrigin) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 100, 100), Color::white());
    auto child = box(CGRect(10, 20, 30, 40), kRed);
    root->addSublayer(child);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {100, 100}, 2);
    EXPECT_EQ(bmp.width(), 200);
    EXPECT_EQ(at(bmp, 10.5, 20.5), "#FF0000FF");
    EXPECT_EQ(at(bmp, 39.5, 59.5), "#FF0000FF");
    EXPECT_EQ(at(bmp, 40.5, 30), "#FFFFFFFF");
    EXPECT_EQ(at(bmp, 20, 19.5), "#FFFFFFFF");
}

TEST(LayerRenderTests, SublayerTransformShiftsIntoDeskCoordinates) {
    test::MediaClock clock;
    auto canvas = box(CGRect(0, 0, 100, 100), Color::white());
    canvas->sublayerTransform = AffineTransform::translation(-1000, -500);  // this display starts at (1000, 500)
    canvas->addSublayer(box(CGRect(1010, 510, 10, 10), kBlue));
    Bitmap bmp = renderLayerTree(*canvas, clock.now(), {100, 100});
    EXPECT_EQ(at(bmp, 15, 15), "#0000FFFF");
    EXPECT_EQ(at(bmp, 25, 15), "#FFFFFFFF");
}

TEST(LayerRenderTests, ZPositionOrderHiddenAndOpacity) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 50, 50), Color::white());
    auto top = box(CGRect(0, 0, 20, 20), kRed);
    top->zPosition = 10;
    root->addSublayer(top);
    root->addSublayer(box(CGRect(0, 0, 20, 20), kGreen));  // added later, but below
    auto ghost = box(CGRect(30, 0, 10, 10), kBlue);
    ghost->hidden = true;
    root->addSublayer(ghost);
    auto half = box(CGRect(30, 30, 10, 10), Color::black());
    half->opacity = 0.5;
    root->addSublayer(half);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {50, 50});
    EXPECT_EQ(at(bmp, 10, 10), "#FF0000FF");
    EXPECT_EQ(at(bmp, 35, 5), "#FFFFFFFF");
    EXPECT_NEAR(bmp.pixel(70, 70).red, 0.5, 0.01);
}

TEST(LayerRenderTests, CornerRadiusMasksToBoundsAndBorderOnTop) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 100, 100), Color::white());
    auto card = box(CGRect(10, 10, 80, 80), kBlue);
    card->cornerRadius = 20;
    card->masksToBounds = true;
    card->borderWidth = 4;
    card->borderColor = kGreen;
    card->addSublayer(box(CGRect(-10, -10, 100, 50), kRed));  // spills over the corner: clipped
    root->addSublayer(card);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {100, 100});
    EXPECT_EQ(at(bmp, 12, 12), "#FFFFFFFF");  // outside the rounded corner
    EXPECT_EQ(at(bmp, 50, 30), "#FF0000FF");  // the child inside
    EXPECT_EQ(at(bmp, 50, 11), "#00FF00FF");  // the border over the child
    EXPECT_EQ(at(bmp, 50, 70), "#0000FFFF");
    EXPECT_EQ(at(bmp, 95, 50), "#FFFFFFFF");
}

TEST(LayerRenderTests, MaskedCornersRoundOnlyThoseCorners) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 100, 40), Color::white());
    auto cap = box(CGRect(0, 0, 100, 40), kRed);
    cap->cornerRadius = 20;
    cap->maskedCorners = minXMinYCorner | minXMaxYCorner;  // a left cap
    root->addSublayer(cap);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {100, 40});
    EXPECT_EQ(at(bmp, 1, 1), "#FFFFFFFF");
    EXPECT_EQ(at(bmp, 99, 1), "#FF0000FF");
    EXPECT_EQ(at(bmp, 99, 39), "#FF0000FF");
}

TEST(LayerRenderTests, EvenOddMaskCutsWindowsOutOfThePainting) {
    test::MediaClock clock;
    auto root = paintingWithHoles(CGRect(0, 0, 100, 100), {{CGRect(20, 20, 60, 60), 20}});
    Bitmap bmp = renderLayerTree(*root, clock.now(), {100, 100});
    EXPECT_EQ(at(bmp, 50, 50), "#FFFFFFFF");  // the window's hole
    EXPECT_EQ(at(bmp, 21, 21), "#0000FFFF");  // the hole's rounded corner keeps the painting
    EXPECT_EQ(at(bmp, 10, 50), "#0000FFFF");
}

TEST(LayerRenderTests, ShadowGlowsAroundTheLayer) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 100, 100), Color::black());
    auto parent = Layer::make();
    parent->setFrame(CGRect(10, 10, 90, 90));  // the shadowed layer sits inside a moved parent
    auto pill = box(CGRect(20, 20, 40, 20), kRed);
    pill->cornerRadius = 10;
    pill->shadowColor = kRed;
    pill->shadowOpacity = 1;
    pill->shadowRadius = 6;
    pill->shadowOffset = {0, 0};
    parent->addSublayer(pill);
    root->addSublayer(parent);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {100, 100});
    EXPECT_EQ(at(bmp, 50, 40), "#FF0000FF");
    Color glow = bmp.pixel(2 * 50, 2 * 52);  // 2 points below the pill
    EXPECT_GT(glow.red, 0.15);
    EXPECT_LT(glow.red, 0.9);
    EXPECT_LT(bmp.pixel(2 * 50, 2 * 75).red, 0.02);  // far away: dark
    EXPECT_LT(bmp.pixel(2 * 5, 2 * 5).red, 0.02);
}

TEST(LayerRenderTests, ShapeLayerFillsThenStrokesAndTrimsTheStroke) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 100, 40), Color::white());
    auto shape = ShapeLayer::make();
    shape->setFrame(CGRect(0, 0, 100, 40));
    Path line;
    line.moveTo({0, 20});
    line.lineTo({100, 20});
    shape->path = line;
    shape->fillColor.reset();
    shape->strokeColor = kBlue;
    shape->lineWidth = 6;
    shape->strokeEnd = 0.5;
    root->addSublayer(shape);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {100, 40});
    EXPECT_EQ(at(bmp, 25, 20), "#0000FFFF");
    EXPECT_EQ(at(bmp, 75, 20), "#FFFFFFFF");
    shape->strokeStart = 0.6;
    shape->strokeEnd = 0.9;
    bmp = renderLayerTree(*root, clock.now(), {100, 40});
    EXPECT_EQ(at(bmp, 55, 20), "#FFFFFFFF");
    EXPECT_EQ(at(bmp, 75, 20), "#0000FFFF");
    EXPECT_EQ(at(bmp, 95, 20), "#FFFFFFFF");
}

TEST(LayerRenderTests, GradientRunsTopToBottomWithinTheCorners) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 100, 100), Color::white());
    auto g = GradientLayer::make();
    g->setFrame(CGRect(0, 0, 100, 100));
    g->colors = {kRed, kBlue};
    g->cornerRadius = 30;
    root->addSublayer(g);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {100, 100});
    Color top = bmp.pixel(100, 1), bottom = bmp.pixel(100, 198), mid = bmp.pixel(100, 100);
    EXPECT_GT(top.red, 0.95);
    EXPECT_GT(bottom.blue, 0.95);
    EXPECT_NEAR(mid.red, 0.5, 0.03);
    EXPECT_EQ(at(bmp, 1, 1), "#FFFFFFFF");  // rounded corner
}

TEST(LayerRenderTests, AnimatedPropertiesRenderAtTheGivenMediaTime) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 100, 20), Color::white());
    auto mover = box(CGRect(0, 0, 10, 20), kRed);
    auto slide = BasicAnimation::make("position.x");
    slide->fromValue = 5.0;
    slide->toValue = 95.0;
    slide->duration = 1;
    mover->addAnimation(slide, "slide");
    root->addSublayer(mover);
    Bitmap mid = renderLayerTree(*root, clock.now() + 0.5, {100, 20});
    EXPECT_EQ(at(mid, 50, 10), "#FF0000FF");
    EXPECT_EQ(at(mid, 5, 10), "#FFFFFFFF");
    clock.advance(2);
    Bitmap after = renderLayerTree(*root, clock.now(), {100, 20});
    EXPECT_EQ(at(after, 5, 10), "#FF0000FF");
    EXPECT_TRUE(mover->animationKeysAtLocalTime(mover->localTime(clock.now())).empty());  // removed by the render
}

TEST(LayerRenderTests, TextLayerDrawsInItsBoundsAligned) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 200, 30), Color::white());
    auto t = TextLayer::make();
    t->setFrame(CGRect(0, 0, 200, 30));
    t->attributedString = AttributedString("II", {Font::system(24, Font::Weight::bold), kRed, 0});
    t->alignmentMode = TextAlignment::right;
    root->addSublayer(t);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {200, 30});
    int redLeft = 0, redRight = 0;
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 60; ++y)
            if (bmp.pixel(x, y).green < 0.2) (x < 200 ? redLeft : redRight)++;
    EXPECT_EQ(redLeft, 0);
    EXPECT_GT(redRight, 50);
}

TEST(LayerRenderTests, EmitterParticlesAreReproducibleAndFreezeWhenPaused) {
    test::MediaClock clock;
    auto e = EmitterLayer::make();
    e->setFrame(CGRect(0, 0, 100, 100));
    e->emitterPosition = {50, 50};
    e->emitterShape = EmitterLayer::Shape::rectangle;
    e->emitterSize = {12, 12};
    EmitterCell star;
    star.birthRate = 20;
    star.lifetime = 6;
    star.lifetimeRange = 2;
    star.velocity = 18;
    star.velocityRange = 14;
    star.emissionRange = 2 * M_PI;
    Bitmap dot(8, 8);
    dot.fill(Color::white());
    star.contents = Image(dot);
    e->emitterCells = {star};
    double t = e->localTime(clock.now());
    auto a = e->particlesAt(t), b = e->particlesAt(t);
    ASSERT_FALSE(a.empty());
    EXPECT_LE(a.size(), size_t(20 * 8 + 1));
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(a.front().position, b.front().position);
    e->speed = 0;
    e->timeOffset = t;
    clock.advance(3);
    EXPECT_EQ(e->particlesAt(e->localTime(clock.now())).front().position, a.front().position);
    auto root = box(CGRect(0, 0, 100, 100), Color::black());
    root->addSublayer(e);
    Bitmap bmp = renderLayerTree(*root, clock.now(), {100, 100});
    int lit = 0;
    for (int x = 0; x < 200; x += 2)
        for (int y = 0; y < 200; y += 2) lit += bmp.pixel(x, y).red > 0.5;
    EXPECT_GT(lit, 10);
    e->birthRate = 0;
    EXPECT_TRUE(e->particlesAt(t).empty());
}

TEST(LayerDumpTests, DescribesThePresentationExactly) {
    test::MediaClock clock;
    auto root = Layer::make();
    root->name = "canvas";
    root->setFrame(CGRect(0, 0, 300, 200));
    auto shape = ShapeLayer::make();
    shape->name = "band";
    shape->path = Path::rect(CGRect(10, 10, 20.123456, 5));
    shape->fillColor = Color::rgb255(210, 37, 22);
    auto fade = BasicAnimation::make("opacity");
    fade->fromValue = 0.0;
    fade->toValue = 1.0;
    fade->duration = 2;
    shape->addAnimation(fade, "powerUp");
    root->addSublayer(shape);
    nlohmann::json d = dumpLayerTree(*root, clock.now() + 0.5);
    nlohmann::json want = nlohmann::json::parse(R"({
      "type": "layer", "name": "canvas", "frame": [0, 0, 300, 200],
      "sublayers": [{
        "type": "shape", "name": "band", "frame": [0, 0, 0, 0], "opacity": 0.25,
        "path": {"bounds": [10, 10, 20.1235, 5], "elements": ["M 10 10", "L 30.1235 10", "L 30.1235 15", "L 10 15", "Z"]},
        "fillColor": "#D22516FF", "strokeColor": null, "animations": ["powerUp"]
      }]
    })");
    EXPECT_EQ(d, want) << d.dump(2);
    EXPECT_EQ(dumpLayerTree(*root, clock.now() + 3)["sublayers"][0].count("animations"), 0u);
}

TEST(LayerRenderTests, ContentsFollowTheirGravity) {
    test::MediaClock clock;
    Bitmap img(20, 10);  // 10 × 5 points at contents scale 2
    img.fill(kRed);
    struct Case { ContentsGravity gravity; CGPoint inside; CGPoint outside; };
    for (const Case& c : {Case{ContentsGravity::topLeft, {2, 2}, {15, 2}}, Case{ContentsGravity::bottomRight, {38, 38}, {25, 38}},
                          Case{ContentsGravity::center, {20, 20}, {2, 20}}, Case{ContentsGravity::resizeAspect, {2, 20}, {20, 2}},
                          Case{ContentsGravity::resize, {2, 2}, {50, 50}}}) {
        auto root = box(CGRect(0, 0, 60, 60), Color::white());
        auto l = Layer::make();
        l->setFrame(CGRect(0, 0, 40, 40));
        l->contents = Image(img);
        l->contentsScale = 2;
        l->contentsGravity = c.gravity;
        root->addSublayer(l);
        Bitmap bmp = renderLayerTree(*root, clock.now(), {60, 60});
        EXPECT_EQ(at(bmp, c.inside.x, c.inside.y), "#FF0000FF") << static_cast<int>(c.gravity);
        EXPECT_EQ(at(bmp, c.outside.x, c.outside.y), "#FFFFFFFF") << static_cast<int>(c.gravity);
    }
}

TEST(LayerRenderTests, RadialGradientLayerIsBrightestAtItsCentre) {
    test::MediaClock clock;
    auto g = GradientLayer::make();
    g->setFrame(CGRect(0, 0, 100, 50));
    g->type = GradientLayer::Type::radial;
    g->startPoint = {0.5, 0.5};
    g->endPoint = {1, 1};
    g->colors = {Color::white(), Color::black()};
    Bitmap bmp = renderLayerTree(*g, clock.now(), {100, 50});
    EXPECT_GT(bmp.pixel(100, 50).red, 0.95);
    EXPECT_NEAR(bmp.pixel(150, 50).red, 0.5, 0.05);  // half way along the x radius
    EXPECT_NEAR(bmp.pixel(100, 75).red, 0.5, 0.05);  // and along the shorter y radius
    EXPECT_LT(bmp.pixel(198, 50).red, 0.05);
}

// A layer's Gaussian blur filter smears what the layer and its sublayers draw with the filter's
// radius as the standard deviation, in points whatever the render scale; other layers stay sharp.
TEST(LayerRenderTests, GaussianBlurFilterSmearsAnEdgeByItsRadiusInPoints) {
    test::MediaClock clock;
    struct Case {
        double radius, scale;
    } cases[] = {{14, 1}, {14, 2}, {6, 1}, {6, 2}};
    // Over white, the luma left of a black half is 1 − Φ(−d/σ) at distance d right of the edge.
    auto expected = [](double d, double sigma) { return 1 - 0.5 * std::erfc(d / sigma / std::sqrt(2.0)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << c.radius << " at scale " << c.scale);
        // Tall enough that the blur of the top and bottom edges does not reach the sampled row.
        auto root = box(CGRect(0, 0, 200, 200), Color::white());
        auto blurred = Layer::make();
        blurred->setFrame(CGRect(0, 0, 200, 200));
        blurred->addSublayer(box(CGRect(0, 0, 100, 200), Color::black()));
        auto filter = LayerFilter::named("CIGaussianBlur");
        ASSERT_TRUE(filter);
        filter->inputRadius = c.radius;
        blurred->filters = {*filter};
        root->addSublayer(blurred);
        auto sharp = box(CGRect(0, 190, 200, 10), kRed);  // a sibling drawn above: untouched
        root->addSublayer(sharp);
        Bitmap bmp = renderLayerTree(*root, clock.now(), {200, 200}, c.scale);
        auto luma = [&](double x) { return bmp.pixel(int(x * c.scale), int(100 * c.scale)).luma(); };
        for (double d : {-1.0, -0.5, 0.0, 0.5, 1.0, 2.0})
            EXPECT_NEAR(luma(100 + d * c.radius), expected(d * c.radius, c.radius), 0.06) << d << " sigma from the edge";
        EXPECT_GT(luma(100 + 4 * c.radius), 0.98) << "white well beyond the spread";
        EXPECT_LT(luma(100 - 4 * c.radius), 0.02) << "black well inside";
        EXPECT_EQ(bmp.pixel(int(100 * c.scale), int(195 * c.scale)).hex(), "#FF0000FF") << "the sibling stays sharp";
        // Without the filter the same tree shows a hard edge again.
        blurred->filters.clear();
        Bitmap plain = renderLayerTree(*root, clock.now(), {200, 200}, c.scale);
        EXPECT_EQ(plain.pixel(int(99.5 * c.scale), int(100 * c.scale)).hex(), "#000000FF");
        EXPECT_EQ(plain.pixel(int(100.5 * c.scale), int(100 * c.scale)).hex(), "#FFFFFFFF");
    }
}

TEST(LayerRenderTests, FiltersAreKnownByNameAndShowInTheDump) {
    EXPECT_FALSE(LayerFilter::named("CIBloom")) << "a filter the renderer cannot draw is not made";
    auto blur = LayerFilter::named("CIGaussianBlur");
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->inputRadius, 10) << "Core Image's default";
    blur->inputRadius = 14;
    auto layer = Layer::make();
    layer->filters = {*blur};
    nlohmann::json out;
    layer->describe(out);
    EXPECT_EQ(out["filters"], nlohmann::json::parse(R"([{"name":"CIGaussianBlur","inputRadius":14}])"));
    EXPECT_EQ(layer->presentation()->filters, layer->filters) << "the renderer draws the presentation copy";
}

namespace {

// A box with rounded corners and a border, and two texts: one attributed, one plain in the layer's
// own font.
struct Scene {
    std::shared_ptr<Layer> root = box(CGRect(0, 0, 120, 60), Color::white());
    std::shared_ptr<Layer> panel = box(CGRect(6, 6, 50, 40), kRed);
    std::shared_ptr<TextLayer> rich = TextLayer::make();
    std::shared_ptr<TextLayer> plain = TextLayer::make();
    Scene() {
        panel->cornerRadius = 10;
        panel->borderWidth = 2;
        panel->borderColor = kBlue;
        rich->setFrame(CGRect(60, 4, 56, 24));
        rich->attributedString = AttributedString("IW", {Font::system(14), kRed, 0});
        rich->alignmentMode = TextAlignment::right;
        plain->setFrame(CGRect(60, 32, 56, 24));
        plain->string = "MI";
        plain->fontSize = 16;
        plain->foregroundColor = kGreen;
        root->addSublayer(panel);
        root->addSublayer(rich);
        root->addSublayer(plain);
    }
    Bitmap render(double now) { return renderLayerTree(*root, now, {120, 60}, 2); }
};

bool samePixels(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y).hex() != b.pixel(x, y).hex()) return false;
    return true;
}

}  // namespace

// What a layer keeps from one frame to the next (its text laid out, its outline) is made again when
// what it was made from changes: the frame after a change is the one a scene built changed draws.
TEST(LayerRenderTests, AChangeShowsInTheNextFrameAsInAFirstOne) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
    } cases[] = {
        {"attributed text", [](Scene& s) { s.rich->attributedString = AttributedString("WI", {Font::system(14), kRed, 0}); }},
        {"attributed colour", [](Scene& s) { s.rich->attributedString = AttributedString("IW", {Font::system(14), kBlue, 0}); }},
        {"alignment", [](Scene& s) { s.rich->alignmentMode = TextAlignment::left; }},
        {"text box width", [](Scene& s) { s.rich->setFrame(CGRect(60, 4, 40, 24)); }},
        {"plain text", [](Scene& s) { s.plain->string = "IM"; }},
        {"plain size", [](Scene& s) { s.plain->fontSize = 11; }},
        {"plain colour", [](Scene& s) { s.plain->foregroundColor = kBlue; }},
        {"corner radius", [](Scene& s) { s.panel->cornerRadius = 3; }},
        {"rounded corners", [](Scene& s) { s.panel->maskedCorners = minXMinYCorner | maxXMaxYCorner; }},
        {"bounds", [](Scene& s) { s.panel->setFrame(CGRect(6, 6, 30, 50)); }},
        {"border width", [](Scene& s) { s.panel->borderWidth = 5; }},
    };
    test::MediaClock clock;
    for (const auto& c : cases) {
        Scene drawn;
        const Bitmap before = drawn.render(clock.now());
        c.change(drawn);
        const Bitmap after = drawn.render(clock.now());
        Scene fresh;
        c.change(fresh);
        EXPECT_FALSE(samePixels(after, before)) << c.what;
        EXPECT_TRUE(samePixels(after, fresh.render(clock.now()))) << c.what;
    }
}

// A readout that ticks comes back to texts it showed: each frame shows the text of that frame, in the
// box of that frame, whether the text was laid out just now or a few changes ago, and however many
// other texts came between (more than the layer keeps).
TEST(LayerRenderTests, AReadoutComingBackToAnEarlierTextShowsThatFramesText) {
    struct Step {
        const char* plain;
        const char* rich;
        double width;
    } steps[] = {
        {"2%", "IW", 56}, {"3%", "IW", 56}, {"2%", "WI", 56}, {"2%", "IW", 40},  {"3%", "IW", 56}, {"10%", "I", 56},
        {"11%", "M", 56}, {"12%", "W", 56}, {"13%", "MW", 56}, {"14%", "WM", 56}, {"15%", "MM", 56}, {"16%", "WW", 56},
        {"17%", "IM", 56}, {"2%", "IW", 56}, {"3%", "IW", 40},
    };
    test::MediaClock clock;
    Scene drawn;
    auto apply = [](Scene& s, const Step& step) {
        s.plain->string = step.plain;
        s.rich->attributedString = AttributedString(step.rich, {Font::system(14), kRed, 0});
        s.rich->setFrame(CGRect(60, 4, step.width, 24));
    };
    for (const Step& step : steps) {
        apply(drawn, step);
        const Bitmap shown = drawn.render(clock.now());
        Scene fresh;
        apply(fresh, step);
        EXPECT_TRUE(samePixels(shown, fresh.render(clock.now()))) << step.plain << " " << step.rich << " " << step.width;
    }
}

namespace {
// A layer that paints the way custom painters do: it asks the context where it stands (clip, matrix)
// and then draws with cairo itself.
class RawCairoLayer : public Layer {
public:
    void drawContents(GraphicsContext& ctx, double) const override {
        const CGRect clip = ctx.clipBoundingBox();
        const CGPoint device = ctx.ctm().inverted().apply(CGPoint{60, 50});  // a fixed place on the bitmap
        ctx.setFillColor(kBlue);
        ctx.fill(CGRect(clip.minX() + 1, clip.minY() + 1, 3, 2));
        cairo_t* cr = ctx.cairo();
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_rectangle(cr, device.x, device.y, 2, 2);
        cairo_rectangle(cr, 6, 5, 4, 3);
        cairo_fill(cr);
    }
};
}  // namespace

// Layers that are only moved keep their move out of cairo's matrix and add it to what they draw; a
// layer whose move is in the matrix must come out pixel for pixel the same.
TEST(LayerRenderTests, AMovedLayerDrawsTheSameWhetherItsMoveIsInTheMatrixOrNot) {
    test::MediaClock clock;
    Bitmap picture(8, 8);
    picture.fill(kGreen);
    const CGRect frame(0, 0, 30, 20);
    std::vector<std::pair<std::string, std::function<std::shared_ptr<Layer>()>>> kinds = {
        {"box", [&] {
             auto l = box(frame, kRed);
             l->cornerRadius = 6;
             l->borderWidth = 2;
             l->borderColor = kBlue;
             l->masksToBounds = true;
             l->addSublayer(box(CGRect(-4.25, 12.5, 20, 20), kGreen));  // cut by the corners
             return l;
         }},
        {"shape", [&] {
             auto s = ShapeLayer::make();
             s->setFrame(frame);
             Path p;
             p.moveTo({2, 18});
             p.quadCurveTo({2, 2}, {18, 2});
             p.lineTo({28, 10});
             p.closeSubpath();
             s->path = p;
             s->fillColor = kRed;
             s->strokeColor = kBlue;
             s->lineWidth = 1.5;
             s->lineDashPattern = {4, 2};
             return std::shared_ptr<Layer>(s);
         }},
        {"gradient", [&] {
             auto g = GradientLayer::make();
             g->setFrame(frame);
             g->cornerRadius = 5;
             g->colors = {kRed, kBlue};
             g->startPoint = {0, 0};
             g->endPoint = {1, 1};
             return std::shared_ptr<Layer>(g);
         }},
        {"radial", [&] {
             auto g = GradientLayer::make();
             g->setFrame(frame);
             g->type = GradientLayer::Type::radial;
             g->colors = {Color::white(), kBlue};
             g->startPoint = {0.5, 0.5};
             g->endPoint = {1, 1};
             return std::shared_ptr<Layer>(g);
         }},
        {"text", [&] {
             auto t = TextLayer::make();
             t->setFrame(frame);
             t->attributedString = AttributedString("Wy Ag", {Font::system(13), kRed, 0.5});
             t->alignmentMode = TextAlignment::center;
             return std::shared_ptr<Layer>(t);
         }},
        {"contents", [&] {
             auto l = Layer::make();
             l->setFrame(frame);
             l->contents = Image(picture, 2);
             l->contentsGravity = ContentsGravity::center;
             return l;
         }},
        {"raw cairo", [&] {
             auto l = std::make_shared<RawCairoLayer>();
             l->setFrame(frame);
             l->masksToBounds = true;
             return std::shared_ptr<Layer>(l);
         }},
    };
    const CGPoint outer{10.25, 7.5}, inner{13, 6.75};
    for (auto& [name, make] : kinds) {
        // Kept out of the matrix: the layer two moves down a tree.
        auto root = box(CGRect(0, 0, 100, 80), Color::white());
        auto a = Layer::make();
        a->setFrame(CGRect(outer.x, outer.y, 80, 60));
        auto b = Layer::make();
        b->setFrame(CGRect(inner.x, inner.y, 60, 50));
        root->addSublayer(a);
        a->addSublayer(b);
        b->addSublayer(make());
        Bitmap kept = renderLayerTree(*root, clock.now(), {100, 80}, 2);

        // In the matrix: the same layer drawn as a tree of its own in a context moved there.
        Bitmap moved(200, 160);
        moved.fill(Color::white());
        {
            GraphicsContext ctx(moved, 2);
            ctx.translateBy(outer.x + inner.x, outer.y + inner.y);
            auto alone = make();
            drawLayerTree(ctx, *alone, clock.now());
        }
        int differing = 0, marked = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 200; ++x) {
                if (kept.pixel(x, y).hex() != moved.pixel(x, y).hex()) ++differing;
                if (moved.pixel(x, y).hex() != "#FFFFFFFF") ++marked;
            }
        EXPECT_EQ(differing, 0) << name;
        EXPECT_GT(marked, 20) << name;
    }
}

namespace {
// Whether every pixel of `part`, drawn on its own with its top left at (x, y) device pixels of the
// whole, is within a rounding of the same pixel of `whole`; the first that differs, else empty.
std::string partDiffers(const Bitmap& whole, const Bitmap& part, int x, int y) {
    for (int py = 0; py < part.height(); ++py)
        for (int px = 0; px < part.width(); ++px) {
            const Color a = part.pixel(px, py), b = whole.pixel(x + px, y + py);
            const double d = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue),
                                       std::abs(a.alpha - b.alpha)});
            if (d > 8.0 / 255) return std::to_string(x + px) + "," + std::to_string(y + py) + " " + a.hex() + " vs " + b.hex();
        }
    return "";
}

// An image of `side` pixels in one colour.
Image solidImage(int side, Color c) {
    Bitmap b(side, side);
    b.fill(c);
    return Image(b);
}

}  // namespace

// A repaint of a small part of a window draws the whole tree clipped to that part, and the renderer
// passes over what lies wholly outside it: whatever the part, it must come out as that part of the
// whole picture, at the edges of what was passed over too (strokes, joins, antialiasing, contents
// standing out of their bounds, holes cut by a mask, children of a layer that clips them).
TEST(LayerRenderTests, APartDrawnAloneIsThatPartOfTheWhole) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Layer>()> scene;
    } cases[] = {
        {"a rail of many parts, filled even-odd and stroked with miter joins",
         [] {
             auto root = box(CGRect(0, 0, 160, 120), Color::white());
             auto rail = ShapeLayer::make();
             rail->setFrame(CGRect(0, 0, 160, 120));
             Path p;
             for (int i = 0; i < 6; ++i) p.addRect(CGRect(8 + 24 * i, 6, 14, 10));
             p.addRoundedRect(CGRect(10, 40, 60, 50), 12);
             p.addRoundedRect(CGRect(20, 50, 40, 30), 8);  // a hole in the one around it
             p.moveTo({100, 100});
             p.lineTo({150, 60});
             p.lineTo({120, 110});  // open: filled as closed
             rail->path = p;
             rail->fillRule = FillRule::evenOdd;
             rail->fillColor = kBlue;
             rail->strokeColor = kRed;
             rail->lineWidth = 3;
             rail->lineJoin = LineJoin::miter;
             root->addSublayer(rail);
             return root;
         }},
        {"contents standing out of small bounds by their gravity",
         [] {
             auto root = box(CGRect(0, 0, 160, 120), Color::white());
             auto icon = Layer::make();
             icon->setFrame(CGRect(60, 40, 10, 10));
             icon->contents = solidImage(40, kGreen);
             icon->contentsGravity = ContentsGravity::center;
             root->addSublayer(icon);
             return root;
         }},
        {"a clipping layer whose children reach past it, and a border",
         [] {
             auto root = box(CGRect(0, 0, 160, 120), Color::white());
             auto clip = box(CGRect(40, 30, 60, 40), kBlue);
             clip->masksToBounds = true;
             clip->cornerRadius = 10;
             clip->borderWidth = 4;
             clip->borderColor = kRed;
             clip->addSublayer(box(CGRect(-20, -20, 50, 50), kGreen));
             root->addSublayer(clip);
             auto loose = box(CGRect(110, 80, 20, 20), kRed);
             loose->addSublayer(box(CGRect(-100, 10, 30, 20), kBlue));  // far outside its parent
             root->addSublayer(loose);
             return root;
         }},
        {"a painting with holes cut by an even-odd mask, and text",
         [] {
             auto root = paintingWithHoles(CGRect(0, 0, 160, 120), {{CGRect(20, 20, 50, 40), 10}, {CGRect(90, 30, 50, 70), 10}});
             auto text = TextLayer::make();
             text->setFrame(CGRect(24, 70, 60, 20));
             text->string = "MW";
             text->fontSize = 16;
             text->foregroundColor = kRed;
             root->addSublayer(text);
             return root;
         }},
        {"groups: a faded card with a child past it, a masked gradient",
         [] {
             auto root = box(CGRect(0, 0, 160, 120), Color::white());
             auto faded = box(CGRect(10, 10, 50, 40), kBlue);
             faded->opacity = 0.5;
             faded->addSublayer(box(CGRect(30, 20, 40, 30), kRed));  // past its parent
             root->addSublayer(faded);
             auto band = GradientLayer::make();
             band->setFrame(CGRect(70, 60, 80, 50));
             band->colors = {kBlue, kGreen};
             auto cut = ShapeLayer::make();
             cut->path = Path::roundedRect(CGRect(10, 10, 60, 30), 10);
             band->setMask(cut);
             root->addSublayer(band);
             return root;
         }},
    };
    // Parts across shapes, beside them by less than a pixel, inside holes, and on no layer at all.
    const CGRect parts[] = {CGRect(0, 0, 20, 12),    CGRect(7, 4, 3, 30),    CGRect(25, 45, 20, 20),
                            CGRect(68, 20, 40, 40),  CGRect(99, 58, 8, 8),   CGRect(149, 58, 4, 4),
                            CGRect(50, 38, 30, 30),  CGRect(130, 100, 25, 15), CGRect(0, 100, 40, 20),
                            CGRect(85, 25, 10, 10),  CGRect(33, 17, 6, 2),   CGRect(75, 27, 8, 8)};
    test::MediaClock clock;
    for (const auto& c : cases) {
        auto root = c.scene();
        const Bitmap whole = renderLayerTree(*root, clock.now(), {160, 120}, 2);
        for (const CGRect& r : parts) {
            const int x = int(r.minX() * 2), y = int(r.minY() * 2);
            Bitmap part(int(r.width() * 2), int(r.height() * 2));
            part.fill(Color::clear());
            GraphicsContext ctx(part, 2);
            ctx.translateBy(-r.minX(), -r.minY());
            drawLayerTree(ctx, *root, clock.now());
            EXPECT_EQ(partDiffers(whole, part, x, y), "") << c.what << ", part at " << r.minX() << "," << r.minY();
        }
    }
}

namespace {
// A layer that says where it draws and counts how often it is drawn.
class CountedLayer : public Layer {
public:
    static std::shared_ptr<CountedLayer> make(CGRect frame, int* draws) {
        auto l = std::shared_ptr<CountedLayer>(new CountedLayer());
        l->setFrame(frame);
        l->backgroundColor = kGreen;
        l->draws_ = draws;
        return l;
    }
    std::shared_ptr<Layer> clone() const override { return cloneAs<CountedLayer>(); }
    void drawContents(GraphicsContext&, double) const override { ++*draws_; }
    std::optional<CGRect> ownDrawingBox() const override { return bounds; }

private:
    int* draws_ = nullptr;
};
}  // namespace

// A repaint of part of a window into a picture of that part alone draws only the layers that reach
// it, and groups are no exception: a layer faded, masked, shadowed or blurred, or inside a group
// whose children may draw anywhere, is drawn where it meets the part and passed over beside it.
TEST(LayerRenderTests, APartDrawsOnlyTheLayersThatReachIt) {
    struct Case {
        const char* what;
        std::function<void(Layer&)> dress;  // made a group in this way
    } cases[] = {
        {"plain", [](Layer&) {}},
        {"faded", [](Layer& l) { l.opacity = 0.4; }},
        {"masked",
         [](Layer& l) {
             auto cut = ShapeLayer::make();
             cut->path = Path::rect(CGRect(0, 0, 10, 10));
             l.setMask(cut);
         }},
        {"shadowed",
         [](Layer& l) {
             l.shadowOpacity = 1;
             l.shadowRadius = 2;
             l.shadowOffset = {0, 3};
         }},
        {"blurred", [](Layer& l) { l.filters = {LayerFilter{"CIGaussianBlur", 2}}; }},
    };
    test::MediaClock clock;
    for (const auto& c : cases) {
        for (bool inGroup : {false, true}) {
            const std::string what = std::string(c.what) + (inGroup ? ", in a faded group with children anywhere" : "");
            int inside = 0, straddling = 0, beside = 0;
            auto root = box(CGRect(0, 0, 400, 300), Color::white());
            Layer* parent = root.get();
            if (inGroup) {
                auto group = box(CGRect(0, 0, 400, 300), Color::clear());
                group->opacity = 0.5;
                group->addSublayer(box(CGRect(-50, -50, 10, 10), kRed));
                root->addSublayer(group);
                parent = group.get();
            }
            std::shared_ptr<CountedLayer> layers[] = {CountedLayer::make(CGRect(100, 100, 20, 20), &inside),
                                                      CountedLayer::make(CGRect(120, 60, 20, 40), &straddling),
                                                      CountedLayer::make(CGRect(180, 100, 20, 20), &beside)};
            for (auto& l : layers) {
                c.dress(*l);
                parent->addSublayer(l);
            }
            // The part: (90, 90) to (130, 130), at 2 pixels a point, in a picture of its own.
            Bitmap part(80, 80);
            GraphicsContext ctx(part, 2);
            ctx.translateBy(-90, -90);
            drawLayerTree(ctx, *root, clock.now());
            EXPECT_EQ(inside, 1) << what;
            EXPECT_EQ(straddling, 1) << what;
            EXPECT_EQ(beside, 0) << what;
            // The whole picture draws them all.
            inside = straddling = beside = 0;
            renderLayerTree(*root, clock.now(), {400, 300}, 1);
            EXPECT_EQ(inside + straddling + beside, 3) << what;
        }
    }
}

// Drawing a tree whose layers animate changes no tree: the copies that show the animated values are
// no part of it. A window system and the animation governor skip the trees they found still until
// the next change, and a pulse drawn once a second must not send them over every tree again. A
// value set on the layer itself is still a change, and so is an animation removed, but not one
// asked to be removed that was not there (a window would be repainted whole for it).
TEST(LayerRenderTests, DrawingAnimatedLayersChangesNoTree) {
    test::MediaClock clock;
    auto root = box(CGRect(0, 0, 100, 100), Color::white());
    auto lamp = box(CGRect(10, 10, 20, 20), kRed);
    auto pulse = KeyframeAnimation::make("opacity");
    pulse->values = {AnimValue(1.0), AnimValue(0.3), AnimValue(1.0)};
    pulse->duration = 2;
    pulse->repeatCount = HUGE_VAL;
    lamp->addAnimation(pulse, "pulse");
    auto slide = BasicAnimation::make("position.x");
    slide->fromValue = 20.0;
    slide->toValue = 80.0;
    slide->duration = 1;
    auto mover = box(CGRect(10, 60, 20, 20), kBlue);
    mover->addAnimation(slide, "slide");
    root->addSublayer(lamp);
    root->addSublayer(mover);
    const uint64_t before = LayerChanges::generation();
    renderLayerTree(*root, clock.now() + 0.5, {100, 100}, 1);
    lamp->presentation(clock.now() + 0.7);
    EXPECT_EQ(LayerChanges::generation(), before);
    // Nor does removing an animation that is not there.
    lamp->removeAnimation("fade");
    root->removeAllAnimations();
    EXPECT_EQ(LayerChanges::generation(), before);
    lamp->setValue("opacity", AnimValue(0.5));
    EXPECT_GT(LayerChanges::generation(), before);
    const uint64_t set = LayerChanges::generation();
    mover->removeAnimation("slide");
    EXPECT_GT(LayerChanges::generation(), set) << "an animation removed is a change";
}

// A picture shown at a fraction of its pixels is filtered down once and kept; what is kept follows
// the contents and the size they show at, so a new picture or a new size shows at once.
TEST(LayerRenderTests, APictureShownSmallFollowsItsContentsAndSize) {
    struct Case {
        const char* what;
        std::function<void(Layer&)> change;
    } cases[] = {
        {"new contents of the same size", [](Layer& l) { l.contents = solidImage(256, kBlue); }},
        {"the same contents, smaller", [](Layer& l) { l.setFrame(CGRect(10, 10, 30, 30)); }},
        {"the same contents, at another gravity", [](Layer& l) { l.contentsGravity = ContentsGravity::resizeAspect; }},
    };
    test::MediaClock clock;
    auto scene = [] {
        auto root = box(CGRect(0, 0, 100, 100), Color::white());
        auto icon = Layer::make();
        icon->setFrame(CGRect(10, 10, 60, 40));
        icon->contents = solidImage(256, kRed);
        root->addSublayer(icon);
        return root;
    };
    for (const auto& c : cases) {
        auto drawn = scene();
        const Bitmap before = renderLayerTree(*drawn, clock.now(), {100, 100}, 1);
        EXPECT_EQ(before.pixel(40, 30).hex(), "#FF0000FF") << c.what;
        c.change(*drawn->sublayers()[0]);
        const Bitmap after = renderLayerTree(*drawn, clock.now(), {100, 100}, 1);
        auto fresh = scene();
        c.change(*fresh->sublayers()[0]);
        EXPECT_FALSE(samePixels(after, before)) << c.what;
        EXPECT_EQ(partDiffers(renderLayerTree(*fresh, clock.now(), {100, 100}, 1), after, 0, 0), "") << c.what;
    }
}
