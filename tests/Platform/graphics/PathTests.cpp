#include <gtest/gtest.h>

#include <cmath>

#include "Platform/graphics/Path.h"

using namespace vorn;

namespace {
void expectRectNear(const CGRect& a, const CGRect& b, double eps = 1e-6) {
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
    expectRectNear(p.boundingBox(), CGRect(0, 0, 100, 100));
    expectRectNear(p.pathBoundingBox(), CGRect(0, 0, 100, 50));
    EXPECT_TRUE(Path().pathBoundingBox().isNull());
}

TEST(PathTests, ArcsFollowTheClockwiseFlagOfCoreGraphics) {
    // Half circle about (18,15) from 270° to 90°: clockwise passes (10,15), counter-clockwise (26,15).
    Path cw, ccw;
    cw.addArc({18, 15}, 8, 1.5 * M_PI, 0.5 * M_PI, true);
    ccw.addArc({18, 15}, 8, 1.5 * M_PI, 0.5 * M_PI, false);
    expectRectNear(cw.pathBoundingBox(), CGRect(10, 7, 8, 16), 1e-3);
    expectRectNear(ccw.pathBoundingBox(), CGRect(18, 7, 8, 16), 1e-3);
    // A sweep of 2π or more is a full circle, never more.
    Path full;
    full.addArc({0, 0}, 10, 0, 7 * M_PI, false);
    expectRectNear(full.pathBoundingBox(), CGRect(-10, -10, 20, 20), 1e-3);
    EXPECT_NEAR(full.length(), 2 * M_PI * 10, 0.1);
}

TEST(PathTests, ArcAfterAPointJoinsWithALine) {
    Path p;
    p.moveTo({36, 7});
    p.lineTo({18, 7});
    p.addArc({18, 15}, 8, 1.5 * M_PI, 0.5 * M_PI, true);
    p.lineTo({36, 23});
    p.closeSubpath();
    expectRectNear(p.pathBoundingBox(), CGRect(10, 7, 26, 16), 1e-3);
    EXPECT_TRUE(p.contains({12, 15}));
    EXPECT_FALSE(p.contains({9, 15}));
}

TEST(PathTests, RoundedRectCornersAreClampedNeverRefused) {
    struct Case { CGRect r; double radius; };
    for (const Case& c : {Case{CGRect(0, 0, 100, 20), 50}, Case{CGRect(0, 0, 20, 100), 1e9}, Case{CGRect(0, 0, 10, 10), -3},
                          Case{CGRect(0, 0, 10, 10), NAN}, Case{CGRect(0, 0, 0, 10), 4}}) {
        Path p = Path::roundedRect(c.r, c.radius);
        expectRectNear(p.pathBoundingBox(), c.r.standardized(), 1e-6);
    }
    // A capsule: corners of half the height round the ends; the corner itself is outside.
    Path capsule = Path::roundedRect(CGRect(0, 0, 100, 20), 50);
    EXPECT_FALSE(capsule.contains({1, 1}));
    EXPECT_TRUE(capsule.contains({10, 10}));
    EXPECT_TRUE(capsule.contains({1, 10}));
}

TEST(PathTests, EvenOddMakesHolesWindingDoesNot) {
    Path p;
    p.addRect(CGRect(0, 0, 100, 100));
    p.addRoundedRect(CGRect(20, 20, 60, 60), 10);
    EXPECT_FALSE(p.contains({50, 50}, FillRule::evenOdd));
    EXPECT_TRUE(p.contains({50, 50}, FillRule::winding));
    EXPECT_TRUE(p.contains({10, 50}, FillRule::evenOdd));
}

TEST(PathTests, TransformAndInterpolation) {
    Path a = Path::rect(CGRect(0, 0, 10, 10));
    Path b = Path::rect(CGRect(10, 20, 30, 40));
    expectRectNear(a.transformed(AffineTransform::translation(5, 5)).pathBoundingBox(), CGRect(5, 5, 10, 10));
    auto mid = a.interpolated(b, 0.5);
    ASSERT_TRUE(mid);
    expectRectNear(mid->pathBoundingBox(), CGRect(5, 10, 20, 25));
    EXPECT_FALSE(a.interpolated(Path::ellipse(CGRect(0, 0, 10, 10)), 0.5));  // different shapes: no morph
}

TEST(PathTests, LineWithoutMoveStartsASubpath) {
    Path p;
    p.lineTo({5, 5});
    p.lineTo({10, 5});
    ASSERT_EQ(p.elements().size(), 3u);
    EXPECT_EQ(p.elements()[0].kind, Path::Kind::moveTo);
    EXPECT_EQ(*p.currentPoint(), (CGPoint{10, 5}));
}

// A part of a path, from one moveTo to the next, is left out only when all of its points lie outside
// the area, control points included (a curve bulges towards them).
TEST(PathTests, PartsMeetingAnAreaKeepOnlyThePartsThatReachIt) {
    Path path;
    path.addRect(CGRect(0, 0, 10, 10));       // 0: top left
    path.addRect(CGRect(100, 0, 10, 10));     // 1: top right
    path.moveTo({0, 100});                    // 2: a curve whose control point reaches y 60
    path.curveTo({5, 60}, {10, 60}, {20, 100});
    path.moveTo({50, 50});                    // 3: open, two lines
    path.lineTo({60, 50});
    path.lineTo({60, 60});
    struct Case {
        const char* what;
        CGRect area;
        std::vector<int> kept;  // empty with `all`: nothing left out
        bool all;
    } cases[] = {
        {"everything", CGRect(-5, -5, 200, 200), {}, true},
        {"the top left only", CGRect(-5, -5, 20, 20), {0}, false},
        {"touching an edge counts", CGRect(10, 10, 5, 5), {0}, false},
        {"a control point's reach", CGRect(0, 58, 12, 4), {2}, false},
        {"the open part", CGRect(55, 48, 2, 4), {3}, false},
        {"two parts", CGRect(5, 5, 100, 2), {0, 1}, false},
        {"none", CGRect(200, 200, 5, 5), {}, false},
    };
    // The elements of each part above, by index.
    const std::vector<std::pair<size_t, size_t>> spans = {{0, 5}, {5, 10}, {10, 12}, {12, 15}};
    for (const auto& c : cases) {
        const std::optional<Path> parts = path.partsMeeting(c.area);
        if (c.all) {
            EXPECT_FALSE(parts) << c.what;
            continue;
        }
        ASSERT_TRUE(parts) << c.what;
        std::vector<Path::Element> want;
        for (int k : c.kept)
            want.insert(want.end(), path.elements().begin() + long(spans[k].first), path.elements().begin() + long(spans[k].second));
        EXPECT_EQ(parts->elements(), want) << c.what;
    }
}

// The bounds each part keeps follow the path however it is made or changed: built, moved, morphed,
// added to another, cut down to the parts meeting an area; and a path equals another by its outline
// alone, whatever bounds each kept.
TEST(PathTests, PartBoundsFollowEveryWayAPathIsMadeOrChanged) {
    Path two;
    two.addRect(CGRect(0, 0, 10, 10));
    two.addRoundedRect(CGRect(100, 50, 40, 20), 5);
    const Path bigger = [] {
        Path p;
        p.addRect(CGRect(0, 0, 20, 20));
        p.addRoundedRect(CGRect(100, 50, 80, 40), 5);
        return p;
    }();
    struct Case {
        const char* what;
        Path path;
        std::vector<CGRect> boxes;
    };
    Path added;
    added.addEllipse(CGRect(-5, -5, 2, 2));
    added.addPath(two, AffineTransform::translation(1, 2));
    const Case cases[] = {
        {"built", two, {CGRect(0, 0, 10, 10), CGRect(100, 50, 40, 20)}},
        {"moved", two.transformed(AffineTransform::translation(5, -5)), {CGRect(5, -5, 10, 10), CGRect(105, 45, 40, 20)}},
        {"halfway to twice as large", *two.interpolated(bigger, 0.5), {CGRect(0, 0, 15, 15), CGRect(100, 50, 60, 30)}},
        {"added to another", added, {CGRect(-5, -5, 2, 2), CGRect(1, 2, 10, 10), CGRect(101, 52, 40, 20)}},
    };
    for (const Case& c : cases) {
        const std::vector<CGRect> boxes = c.path.partBoxes();
        ASSERT_EQ(boxes.size(), c.boxes.size()) << c.what;
        for (size_t i = 0; i < boxes.size(); ++i) expectRectNear(boxes[i], c.boxes[i]);
        CGRect all = CGRect::null();
        for (const CGRect& b : c.boxes) all = all.unionWith(b);
        expectRectNear(c.path.boundingBox(), all);
    }
    // Cut to the parts meeting an area, the kept part still knows its bounds.
    const std::optional<Path> right = two.partsMeeting(CGRect(120, 60, 5, 5));
    ASSERT_TRUE(right);
    ASSERT_EQ(right->partBoxes().size(), 1u);
    expectRectNear(right->partBoxes()[0], CGRect(100, 50, 40, 20));
    const std::optional<Path> none = right->partsMeeting(CGRect(0, 0, 10, 10));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty() && none->partBoxes().empty() && none->boundingBox().isNull());
    // Equal outlines are equal paths, one built and one moved there and back.
    EXPECT_TRUE(two == two.transformed(AffineTransform::translation(3, 4)).transformed(AffineTransform::translation(-3, -4)));
    EXPECT_FALSE(two == bigger);
}
