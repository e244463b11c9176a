/*
 * Checks colour conversion and blending, then rectangle and transform arithmetic, on small values
 * that can be worked out by hand. Colours are mostly compared as hex text, which rounds each
 * channel to eight bits. The geometry cases dwell on edges: negative sizes, empty overlaps and a
 * transform that has no inverse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"

using namespace vorn;

TEST(ColorTests, HexRoundTripsAndRefusesBadText) {
    auto c = Color::fromHex("#D22516");
    ASSERT_TRUE(c);
    // Six digits mean full alpha, written out as FF; the leading # is optional on input.
    EXPECT_EQ(c->hex(), "#D22516FF");
    EXPECT_EQ(Color::fromHex("2A102880")->hex(), "#2A102880");
    for (const char* bad : {"", "#12345", "#GG0000", "#1234567", "red"}) EXPECT_FALSE(Color::fromHex(bad)) << bad;
}

TEST(ColorTests, HSBConstructionMatchesRGB) {
    struct Case { double h, s, b; const char* hex; };
    for (const Case& k : {Case{0, 1, 1, "#FF0000FF"}, Case{1.0 / 3, 1, 1, "#00FF00FF"}, Case{2.0 / 3, 1, 1, "#0000FFFF"},
                          Case{0.5, 0.5, 0.5, "#408080FF"}, Case{0, 0, 0.2, "#333333FF"}, Case{1.0, 1, 1, "#FF0000FF"}}) {
        // For 0.5, 0.5, 0.5 the channels run from 0.5 * (1 - 0.5) = 0.25 up to 0.5, hence 40 and
        // 80. Hue 1 is a full turn, the same red as 0.
        EXPECT_EQ(Color::hsb(k.h, k.s, k.b).hex(), k.hex) << k.h;
        double h, s, b;
        Color::hsb(k.h, k.s, k.b).getHSB(h, s, b);
        // Only brightness is compared: a grey has no hue, and hues 0 and 1 are one colour.
        EXPECT_NEAR(b, k.b, 1e-9);
    }
}

TEST(ColorTests, BlendMixesTowardsTheOtherColourAndRefusesNaN) {
    Color red = Color::rgb(1, 0, 0);
    EXPECT_EQ(red.blended(0.4, Color::white())->hex(), Color::rgb(1, 0.4, 0.4).hex());
    EXPECT_EQ(red.blended(2, Color::black())->hex(), "#000000FF");  // fraction clamped
    // Alpha is mixed like the other channels, halfway from 1 to 0.
    EXPECT_EQ(red.blended(0.5, Color::clear())->alpha, 0.5);
    EXPECT_FALSE(Color::rgb(NAN, 0, 0).blended(0.5, Color::white()));
    EXPECT_EQ(Color::rgb(NAN, 0, 0).blendedOr(0.5, Color::white()).green, 0);
    EXPECT_NEAR(Color::white().luma(), 1.0, 1e-12);
}

TEST(GeometryTests, RectEdgesWorkOnStandardizedRects) {
    // Width -4 from x 10 covers 6 to 10.
    Rect r(10, 20, -4, 6);
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.standardized(), Rect(6, 20, 4, 6));
    // Taking 6 off both sides of a width of 10 would leave -2, which gives the null rectangle.
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
    EXPECT_TRUE(Rect(0, 0, 1, 1).intersection(Rect(3, 3, 1, 1)).isNull());
    EXPECT_EQ(Rect::null().unionWith(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
    EXPECT_TRUE(Rect(0, 0, 10, 10).contains(Point{0, 0}));
    // The low edges belong to the rectangle and the high ones do not, so rectangles side by side
    // share no point.
    EXPECT_FALSE(Rect(0, 0, 10, 10).contains(Point{10, 5}));
}

TEST(GeometryTests, AffineTransformsComposeLikeCoreGraphics) {
    // Translate then rotate a quarter turn: CGAffineTransformRotate(CGAffineTransformMakeTranslation(10,0), π/2)
    AffineTransform t = AffineTransform::translation(10, 0).rotatedBy(M_PI / 2);
    // The rotation acts first, taking (1, 0) to (0, 1); the translation then gives (10, 1).
    Point p = t.apply(Point{1, 0});
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 1, 1e-9);
    Point back = t.inverted().apply(p);
    EXPECT_NEAR(back.x, 1, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    EXPECT_EQ(AffineTransform::scale(0, 1).inverted(), AffineTransform::scale(0, 1));  // singular: unchanged
    EXPECT_EQ(AffineTransform::scale(2, 3).apply(Rect(1, 1, 2, 2)), Rect(2, 3, 4, 6));
}
