/*
 * Exercises the drawing context by painting small scenes into bitmaps and reading single pixels
 * back. A test sets up state such as scale, clip, colour, dash or shadow, draws, and probes points
 * on both sides of an expected edge. Most probes go through one helper that allows for 8-bit
 * rounding. Drawing acts on the bitmap the context was made from, so results are read from the
 * bitmap and not from the context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Platform/graphics/GraphicsContext.h"

using namespace vorn;

namespace {
// Colours compared at 8-bit precision, the precision of the bitmap.
void expectPixel(const Bitmap& b, int x, int y, const Color& want, double eps = 2.5 / 255) {
    Color got = b.pixel(x, y);
    EXPECT_NEAR(got.alpha, want.alpha, eps) << "at " << x << "," << y << " got " << got.hex() << " want " << want.hex();
    // A fully clear pixel has no meaningful colour, so the channels are compared only where some
    // alpha is wanted.
    if (want.alpha > 0) {
        EXPECT_NEAR(got.red, want.red, eps * 2) << "at " << x << "," << y << " got " << got.hex();
        EXPECT_NEAR(got.green, want.green, eps * 2) << "at " << x << "," << y << " got " << got.hex();
        EXPECT_NEAR(got.blue, want.blue, eps * 2) << "at " << x << "," << y << " got " << got.hex();
    }
}
}  // namespace

TEST(GraphicsContextTests, FillsInPointsAtTheScaleFactorWithTopLeftOrigin) {
    Bitmap bmp(40, 40);
    GraphicsContext ctx(bmp, 2);
    ctx.setFillColor(Color::rgb(1, 0, 0));
    ctx.fill(CGRect(0, 0, 10, 5));  // 20×10 pixels at the top left
    // The probes sit around the far corner: (19, 9) is the last pixel covered, and 20 across or 10
    // down is the first one outside.
    expectPixel(bmp, 19, 9, Color::rgb(1, 0, 0));
    expectPixel(bmp, 20, 9, Color::clear());
    expectPixel(bmp, 19, 10, Color::clear());
}

TEST(GraphicsContextTests, EvenOddFillLeavesTheHoleOpen) {
    Bitmap bmp(100, 100);
    GraphicsContext ctx(bmp);
    Path p = Path::rect(CGRect(0, 0, 100, 100));
    // The rounded rectangle lies inside the outer one, so its area is enclosed twice and even-odd
    // leaves it empty. Pixel (21, 21) is about 26 from the corner's centre at (40, 40), beyond the
    // radius of 20, and so is still filled.
    p.addRoundedRect(CGRect(20, 20, 60, 60), 20);
    ctx.setFillColor(Color::black());
    ctx.fill(p, FillRule::evenOdd);
    expectPixel(bmp, 50, 50, Color::clear());
    expectPixel(bmp, 21, 21, Color::black());  // outside the rounded corner of the hole
    expectPixel(bmp, 5, 5, Color::black());
}

TEST(GraphicsContextTests, StrokeWidthCapAndDash) {
    Bitmap bmp(100, 20);
    GraphicsContext ctx(bmp);
    Path line;
    line.moveTo({10, 10});
    line.lineTo({90, 10});
    ctx.setStrokeColor(Color::rgb(0, 0, 1));
    ctx.setLineWidth(6);
    ctx.setLineCap(LineCap::square);
    // Dashes of 10 with gaps of 10 cover 10…20 and 30…40. Square caps add half the line width, 3,
    // at both ends, which gives 7…23 and 27…43: x = 25 stays clear and 28 is painted.
    ctx.setLineDash(0, {10, 10});
    ctx.stroke(line);
    expectPixel(bmp, 15, 8, Color::rgb(0, 0, 1));
    expectPixel(bmp, 7, 10, Color::rgb(0, 0, 1));   // square cap reaches 3 before the start
    expectPixel(bmp, 30, 14, Color::clear());       // past the half width
    expectPixel(bmp, 25, 10, Color::clear());       // the gap 20…30 less the square caps
    expectPixel(bmp, 28, 10, Color::rgb(0, 0, 1));  // the next dash's cap
    // A dash cairo would refuse draws solid rather than breaking the context.
    ctx.setLineDash(0, {0, 0});
    ctx.setLineCap(LineCap::butt);
    ctx.setStrokeColor(Color::rgb(0, 1, 0));
    ctx.stroke(line);
    // With butt caps, x = 20 would fall into the first gap if the old dash still applied, so green
    // here shows that the line is solid.
    expectPixel(bmp, 20, 10, Color::rgb(0, 1, 0));
}

TEST(GraphicsContextTests, SaveRestoreClipAndTransform) {
    Bitmap bmp(50, 50);
    GraphicsContext ctx(bmp);
    ctx.saveGState();
    // The clip is set before the translation and so stays at 0…25 in the bitmap, while the fill
    // starts at 5. Painted are columns 5 to 24: 4 is left of the fill and 30 is outside the clip.
    ctx.clipToRect(CGRect(0, 0, 25, 50));
    ctx.translateBy(5, 0);
    ctx.setFillColor(Color::rgb(0, 1, 0));
    ctx.fill(CGRect(0, 0, 50, 50));
    ctx.restoreGState();
    ctx.restoreGState();  // unbalanced: ignored
    expectPixel(bmp, 4, 10, Color::clear());
    expectPixel(bmp, 10, 10, Color::rgb(0, 1, 0));
    expectPixel(bmp, 30, 10, Color::clear());
    // Matrix and clip must both be back at their starting values, and the extra restore must not
    // have disturbed them.
    EXPECT_TRUE(ctx.ctm().isIdentity());
    EXPECT_EQ(ctx.clipBoundingBox(), CGRect(0, 0, 50, 50));
}

TEST(GraphicsContextTests, ACollapsingScaleDrawsNothingUntilRestored) {
    Bitmap bmp(10, 10);
    GraphicsContext ctx(bmp);
    ctx.saveGState();
    // A scale of zero has no inverse, and cairo stops drawing for good once it is given such a
    // matrix. The context has to hold it back, so that drawing works again after the restore.
    ctx.scaleBy(0, 1);
    ctx.fill(CGRect(0, 0, 10, 10));
    ctx.restoreGState();
    expectPixel(bmp, 5, 5, Color::clear());
    // No colour was set, so this also shows that the fill colour starts out black.
    ctx.fill(CGRect(0, 0, 10, 10));
    expectPixel(bmp, 5, 5, Color::black());
}

TEST(GraphicsContextTests, LinearGradientEndsAndOptions) {
    Bitmap bmp(100, 10);
    GraphicsContext ctx(bmp);
    // With no locations given, the colours are spread evenly, here one at each end.
    Gradient g{{Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)}, {}};
    ctx.drawLinearGradient(g, {20, 0}, {80, 0});
    expectPixel(bmp, 10, 5, Color::clear());  // no options: nothing before the start
    // The centre of pixel 20 is half a point into a run of 60, less than 1% of the way, hence
    // nearly pure red. Pixel 50 is about halfway.
    expectPixel(bmp, 20, 5, Color::rgb(0.99, 0, 0.01), 0.03);
    expectPixel(bmp, 50, 5, Color::rgb(0.5, 0, 0.5), 0.03);
    expectPixel(bmp, 90, 5, Color::clear());
    Bitmap both(100, 10);
    GraphicsContext c2(both);
    // The two options extend the gradient separately, the first before its start and the second
    // past its end.
    c2.drawLinearGradient(g, {20, 0}, {80, 0}, {true, false});
    expectPixel(both, 5, 5, Color::rgb(1, 0, 0));
    expectPixel(both, 90, 5, Color::clear());
}

// Filling a path with a gradient is clipping to the path and drawing the gradient extended both
// ways, pixel for pixel, under a plain, a scaled and a turned matrix.
TEST(GraphicsContextTests, AGradientFilledPathMatchesTheGradientDrawnInsideItsClip) {
    Gradient g{{Color::rgb(1, 0, 0), Color::rgb(0, 0.5, 1, 0.8), Color::rgb(0, 1, 0)}, {0, 0.3, 1}};
    // The fractional origin puts edges across pixels, so the partly covered ones are compared too.
    const Path rounded = Path::roundedRect(CGRect(3.5, 2.25, 40, 22), 7);
    struct Case { double turn, scale; };
    for (const auto [turn, scale] : {Case{0, 1}, Case{0, 1.5}, Case{0.3, 1}}) {
        auto paint = [&](bool filled) {
            Bitmap bmp(80, 60);
            GraphicsContext ctx(bmp, scale);
            ctx.translateBy(5, 5);
            ctx.rotateBy(turn);
            if (filled) {
                ctx.fillLinearGradient(rounded, g, {3, 2}, {40, 30});
            } else {
                ctx.saveGState();
                ctx.clip(rounded);
                ctx.drawLinearGradient(g, {3, 2}, {40, 30}, {true, true});
                ctx.restoreGState();
            }
            return bmp;
        };
        Bitmap filled = paint(true), clipped = paint(false);
        int differing = 0, painted = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                Color a = filled.pixel(x, y), b = clipped.pixel(x, y);
                // Alpha may differ by one 8-bit step; red and blue get a little more room.
                if (std::abs(a.alpha - b.alpha) > 1.5 / 255 || std::abs(a.red - b.red) > 3.0 / 255 || std::abs(a.blue - b.blue) > 3.0 / 255)
                    ++differing;
                if (b.alpha > 0) ++painted;
            }
        EXPECT_EQ(differing, 0) << "turn " << turn << " scale " << scale;
        // Two blank bitmaps would also match, so enough painted pixels are required. The shape
        // covers about 880 at scale 1.
        EXPECT_GT(painted, 500);
    }
}

TEST(GraphicsContextTests, ShadowFallsOffsetAndSoftBehindTheShape) {
    Bitmap bmp(100, 100);
    GraphicsContext ctx(bmp);
    // The square at 20…60 casts its shadow at 30…70. Pixel (65, 65) is past the square and 5
    // inside the shadow, (75, 75) is 5 beyond it, and x = 70 lies on its edge, where the blur
    // leaves roughly half the strength.
    ctx.setShadow({10, 10}, 4, Color::black());
    ctx.setFillColor(Color::rgb(1, 0, 0));
    ctx.fill(CGRect(20, 20, 40, 40));
    expectPixel(bmp, 40, 40, Color::rgb(1, 0, 0));       // the shape itself
    EXPECT_GT(bmp.pixel(65, 65).alpha, 0.9);              // inside the shadow
    EXPECT_NEAR(bmp.pixel(65, 65).red, 0, 0.02);          // which is black
    EXPECT_LT(bmp.pixel(75, 75).alpha, 0.05);             // beyond it
    double edge = bmp.pixel(70, 50).alpha;                // its blurred edge
    EXPECT_GT(edge, 0.2);
    EXPECT_LT(edge, 0.8);
}

TEST(GraphicsContextTests, GlobalAlphaAndBlendModes) {
    Bitmap bmp(10, 10);
    GraphicsContext ctx(bmp);
    ctx.setFillColor(Color::white());
    ctx.setAlpha(0.5);
    ctx.fill(CGRect(0, 0, 10, 10));
    expectPixel(bmp, 5, 5, Color::white(1, 0.5));
    // The global alpha multiplies the colour's own, so it has to go back to 1 or the next fill
    // would come out at 0.125.
    ctx.setAlpha(1);
    ctx.setBlendMode(BlendMode::copy);
    ctx.setFillColor(Color::rgb(0, 0, 1, 0.25));
    ctx.fill(CGRect(0, 0, 5, 10));
    // Copy replaces the pixel, alpha included. Normal blending over the half-transparent white
    // would have given 0.25 + 0.5 × 0.75 = 0.625.
    expectPixel(bmp, 2, 5, Color::rgb(0, 0, 1, 0.25));
    ctx.clear(CGRect(5, 0, 5, 10));
    expectPixel(bmp, 7, 5, Color::clear());
}

TEST(GraphicsContextTests, ImagesAreScaledIntoTheirRect) {
    Bitmap src(2, 1);
    {
        GraphicsContext s(src);
        s.setFillColor(Color::rgb(1, 0, 0));
        s.fill(CGRect(0, 0, 1, 1));
        s.setFillColor(Color::rgb(0, 1, 0));
        s.fill(CGRect(1, 0, 1, 1));
    }
    Bitmap bmp(40, 20);
    GraphicsContext ctx(bmp);
    ctx.draw(Image(src), CGRect(0, 0, 40, 20));
    // Each source pixel is blown up to 20 × 20. The probes stay near the outer edges, since
    // smoothing may mix the colours where they meet in the middle.
    expectPixel(bmp, 3, 10, Color::rgb(1, 0, 0));
    expectPixel(bmp, 36, 10, Color::rgb(0, 1, 0));
}

// A picture with a mark in its top-left corner keeps the mark there whichever way user space runs:
// y down, y up (an unflipped view's drawing), and under a half turn, which turns the picture too.
TEST(GraphicsContextTests, PicturesStandUprightWhicheverWayUserSpaceRuns) {
    Bitmap src(4, 4);
    {
        GraphicsContext s(src);
        s.setFillColor(Color::rgb(0, 0, 1));
        s.fill(CGRect(0, 0, 4, 4));
        s.setFillColor(Color::rgb(1, 0, 0));
        s.fill(CGRect(0, 0, 2, 2));
    }
    struct Case {
        const char* space;
        std::function<void(GraphicsContext&)> transform;
        CGRect rect;   // in that space
        CGPoint mark;  // where the mark shows, in pixels of the 40 × 40 target
    };
    // The y-up cases map user y to 40 - y. The rect (20, 0, 20, 20) then covers pixels 20…40 both
    // across and down, and its mark the 20…30 quarter, hence (25, 25). The half turn carries the
    // mark to the bottom right.
    const Case cases[] = {
        {"y down", [](GraphicsContext&) {}, CGRect(0, 0, 40, 40), {5, 5}},
        {"y up", [](GraphicsContext& c) { c.translateBy(0, 40); c.scaleBy(1, -1); }, CGRect(0, 0, 40, 40), {5, 5}},
        {"y up, picture off the origin", [](GraphicsContext& c) { c.translateBy(0, 40); c.scaleBy(1, -1); },
         CGRect(20, 0, 20, 20), {25, 25}},
        {"half turn", [](GraphicsContext& c) { c.translateBy(40, 40); c.rotateBy(M_PI); }, CGRect(0, 0, 40, 40), {35, 35}},
    };
    for (const auto& c : cases) {
        // A fresh bitmap and context per case keep one transform from leaking into the next.
        Bitmap bmp(40, 40);
        GraphicsContext ctx(bmp);
        c.transform(ctx);
        ctx.draw(Image(src), c.rect);
        SCOPED_TRACE(c.space);
        expectPixel(bmp, int(c.mark.x), int(c.mark.y), Color::rgb(1, 0, 0));
    }
}

TEST(GraphicsContextTests, AnImpossibleBitmapIsInvalidAndDrawingIntoItIsHarmless) {
    Bitmap huge(100000, 10);
    EXPECT_FALSE(huge.isValid());
    // A bitmap that couldn't be made reports zero size, swallows drawing, reads as clear and gives
    // no PNG data, so a caller that skips the validity check still gets defined results.
    EXPECT_EQ(huge.width(), 0);
    GraphicsContext ctx(huge, 2);
    ctx.fill(CGRect(0, 0, 10, 10));
    ctx.draw(AttributedString("x", {}), {0, 0});
    EXPECT_EQ(huge.pixel(0, 0), Color::clear());
    EXPECT_FALSE(huge.pngData());
}
