#include <gtest/gtest.h>

#include <cmath>

#include "Platform/graphics/Path.h"

using namespace vorn;

namespace {
void expectRectNear(const Rect& a, const Rect& b, double eps = 1e-6) {
    EXPECT_NEAR(a.minX(), b.minX(), eps);
    EXPECT_NEAR(a.minY(), b.minY(), eps);
    EXPECT_NEAR(a.width(), b.width(), eps);
    EXPECT_NEAR(a.height(), b.height(), eps);
}
}  // namespace

TEST(PathTests, TightBoundsExcludeControlPointsButBoundingBoxKeepsThem) {
    Path p;
    p.moveTo({0, 0});
    p.quadCurveTo({50, 100}, {100, 0});
    expectRectNear(p.boundingBox(), Rect(0, 0, 100, 100));
    expectRectNear(p.pathBoundingBox(), Rect(0, 0, 100, 50));
    EXPECT_TRUE(Path().pathBoundingBox().isNull());
}

TEST(PathTests, ArcsFollowTheClockwiseFlagOfCoreGraphics) {
    // Half circle about (18,15) from 270° to 90°: clockwise passes (10,15), counter-clockwise (26,15).
    Path cw, ccw;
    cw.addArc({18, 15}, 8, 1.5 * M_PI, 0.5 * M_PI, true);
    ccw.addArc({18, 15}, 8, 1.5 * M_PI, 0.5 * M_PI, false);
    expectRectNear(cw.pathBoundingBox(), Rect(10, 7, 8, 16), 1e-3);
    expectRectNear(ccw.pathBoundingBox(), Rect(18, 7, 8, 16), 1e-3);
    // A sweep of 2π or more is a full circle, never more.
    Path full;
    full.addArc({0, 0}, 10, 0, 7 * M_PI, false);
    expectRectNear(full.pathBoundingBox(), Rect(-10, -10, 20, 20), 1e-3);
    EXPECT_NEAR(full.length(), 2 * M_PI * 10, 0.1);
}

TEST(PathTests, ArcAfterAPointJoinsWithALine) {
    Path p;
    p.moveTo({36, 7});
    p.lineTo({18, 7});
    p.addArc({18, 15}, 8, 1.5 * M_PI, 0.5 * M_PI, true);
    p.lineTo({36, 23});
    p.closeSubpath();
    expectRectNear(p.pathBoundingBox(), Rect(10, 7, 26, 16), 1e-3);
    EXPECT_TRUE(p.contains({12, 15}));
    EXPECT_FALSE(p.contains({9, 15}));
}

TEST(PathTests, RoundedRectCornersAreClampedNeverRefused) {
    struct Case { Rect r; double radius; };
    for (const Case& c : {Case{Rect(0, 0, 100, 20), 50}, Case{Rect(0, 0, 20, 100), 1e9}, Case{Rect(0, 0, 10, 10), -3},
                          Case{Rect(0, 0, 10, 10), NAN}, Case{Rect(0, 0, 0, 10), 4}}) {
        Path p = Path::roundedRect(c.r, c.radius);
        expectRectNear(p.pathBoundingBox(), c.r.standardized(), 1e-6);
    }
    // A capsule: corners of half the height round the ends; the corner itself is outside.
    Path capsule = Path::roundedRect(Rect(0, 0, 100, 20), 50);
    EXPECT_FALSE(capsule.contains({1, 1}));
    EXPECT_TRUE(capsule.contains({10, 10}));
    EXPECT_TRUE(capsule.contains({1, 10}));
}

TEST(PathTests, EvenOddMakesHolesWindingDoesNot) {
    Path p;
    p.addRect(Rect(0, 0, 100, 100));
    p.addRoundedRect(Rect(20, 20, 60, 60), 10);
    EXPECT_FALSE(p.contains({50, 50}, FillRule::evenOdd));
    EXPECT_TRUE(p.contains({50, 50}, FillRule::winding));
    EXPECT_TRUE(p.contains({10, 50}, FillRule::evenOdd));
}

TEST(PathTests, TransformAndInterpolation) {
    Path a = Path::rect(Rect(0, 0, 10, 10));
    Path b = Path::rect(Rect(10, 20, 30, 40));
    expectRectNear(a.transformed(AffineTransform::translation(5, 5)).pathBoundingBox(), Rect(5, 5, 10, 10));
    auto mid = a.interpolated(b, 0.5);
    ASSERT_TRUE(mid);
    expectRectNear(mid->pathBoundingBox(), Rect(5, 10, 20, 25));
    EXPECT_FALSE(a.interpolated(Path::ellipse(Rect(0, 0, 10, 10)), 0.5));  // different shapes: no morph
}

TEST(PathTests, LineWithoutMoveStartsASubpath) {
    Path p;
    p.lineTo({5, 5});
    p.lineTo({10, 5});
    ASSERT_EQ(p.elements().size(), 3u);
    EXPECT_EQ(p.elements()[0].kind, Path::Kind::moveTo);
    EXPECT_EQ(*p.currentPoint(), (Point{10, 5}));
}
