/*
 * Checks the value types that layouts are built from: rectangles, gaps, rails, and the texts of
 * the layout and gap settings. Boxes are first trimmed by applyInnerGap(), and an Arrangement then
 * takes finished frames and raw rails and adds the tile area and outer rail. Several cases sit
 * just inside or outside a tolerance, since computed edges rarely match to the last digit. The raw
 * texts are compared exactly, so renaming one would stop stored values from being recognised.
 */
#include <gtest/gtest.h>

#include "VornCore/layout/Arrangement.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/layout/LayoutKind.h"

namespace vorn {
namespace {

TEST(Rect, DerivedValuesAndInsets) {
    const Rect r{10, 20, 100, 50};
    EXPECT_EQ(r.minX(), 10);
    EXPECT_EQ(r.maxX(), 110);
    EXPECT_EQ(r.minY(), 20);
    EXPECT_EQ(r.maxY(), 70);
    EXPECT_EQ(r.midX(), 60);
    EXPECT_EQ(r.midY(), 45);
    EXPECT_EQ(r.inset(5), (Rect{15, 25, 90, 40}));
    // The four insets go left, top, right, bottom: the width loses 1 + 3 and the height 2 + 4.
    EXPECT_EQ(r.inset(1, 2, 3, 4), (Rect{11, 22, 96, 44}));
    // Sizes never go negative.
    EXPECT_EQ((Rect{0, 0, 10, 10}).inset(6), (Rect{6, 6, 0, 0}));
    // The origin still moves by the full left inset, to 90, although the width is held at 0.
    EXPECT_EQ(r.inset(80, 0, 80, 60), (Rect{90, 20, 0, 0}));
}

// Containment counts the edges, while intersection needs shared area. Tiles that merely touch
// therefore do not count as overlapping.
TEST(Rect, ContainsEdgesButEdgeSharingRectsDoNotIntersect) {
    const Rect r{0, 0, 100, 50};
    EXPECT_TRUE(r.contains({100, 50}));
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_FALSE(r.contains({100.01, 10}));
    EXPECT_FALSE(r.contains({10, -0.01}));
    EXPECT_FALSE(r.intersects(Rect{100, 0, 10, 10}));  // shares the right edge
    EXPECT_FALSE(r.intersects(Rect{100, 50, 10, 10}));  // shares a corner
    EXPECT_TRUE(r.intersects(Rect{99, 49, 10, 10}));
    EXPECT_TRUE(r.intersects(Rect{10, 10, 1, 1}));
}

// A difference of exactly 1 still passes, as all four values of the second case show. Width and
// height are compared themselves, not the right and bottom edges.
TEST(Rect, WithinHoldsEveryCoordinateToTheTolerance) {
    const Rect r{10, 20, 100, 50};
    struct Case {
        Rect other;
        bool within;
    } cases[] = {
        {{10, 20, 100, 50}, true}, {{11, 19, 101, 49}, true},  {{12, 20, 100, 50}, false},
        {{10, 17.5, 100, 50}, false}, {{10, 20, 98.9, 50}, false}, {{10, 20, 100, 51.5}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.within(c.other, 1), c.within) << c.other.x << "," << c.other.y << " " << c.other.w << "x" << c.other.h;
}

TEST(GapScale, CyclesAndAppliesItsScale) {
    GapScale s = GapScale::full;
    // The value is changed in place and wraps after the last one.
    cycle(s);
    EXPECT_EQ(s, GapScale::half);
    cycle(s);
    EXPECT_EQ(s, GapScale::off);
    cycle(s);
    EXPECT_EQ(s, GapScale::full);

    EXPECT_EQ(applied(GapScale::full, 10, 20), (Gaps{10, 20}));
    // Inner and outer gap are both scaled, so half turns 10 and 20 into 5 and 10.
    EXPECT_EQ(applied(GapScale::half, 10, 20), (Gaps{5, 10}));
    EXPECT_EQ(applied(GapScale::off, 10, 20), Gaps::zero());
    EXPECT_TRUE(railsVisible(GapScale::full));
    EXPECT_TRUE(railsVisible(GapScale::half));
    EXPECT_FALSE(railsVisible(GapScale::off));
    // The suffix brings its own leading space, so it can be appended directly to a label.
    EXPECT_EQ(suffix(GapScale::full), "");
    EXPECT_EQ(suffix(GapScale::half), " \u00B7HALF");
    EXPECT_EQ(suffix(GapScale::off), " \u00B7NOGAP");
}

TEST(GapScale, RawTextsAreExact) {
    ASSERT_EQ(allCases<GapScale>().size(), 3u);
    // The round trip covers all values, while the literal checks below pin the spelling, which a
    // consistent renaming would otherwise slip past.
    for (GapScale s : allCases<GapScale>()) EXPECT_EQ(fromRaw<GapScale>(rawValue(s)), s);
    EXPECT_EQ(rawValue(GapScale::half), "half");
    EXPECT_EQ(fromRaw<GapScale>("off"), GapScale::off);
    EXPECT_EQ(fromRaw<GapScale>("Half"), std::nullopt);
    EXPECT_EQ(fromRaw<GapScale>(""), std::nullopt);
    EXPECT_EQ(allCases<GapScale>()[0], GapScale::full);
}

TEST(LayoutKind, TextsLabelsAndNext) {
    ASSERT_EQ(allCases<LayoutKind>().size(), 2u);
    EXPECT_EQ(allCases<LayoutKind>()[0], LayoutKind::dwindle);
    EXPECT_EQ(allCases<LayoutKind>()[1], LayoutKind::masterCenter);
    EXPECT_EQ(rawValue(LayoutKind::masterCenter), "masterCenter");
    EXPECT_EQ(fromRaw<LayoutKind>("dwindle"), LayoutKind::dwindle);
    EXPECT_EQ(fromRaw<LayoutKind>("mastercenter"), std::nullopt);
    EXPECT_EQ(label(LayoutKind::dwindle), "DWINDLE");
    EXPECT_EQ(label(LayoutKind::masterCenter), "MASTER\u00B7C");
    EXPECT_EQ(next(LayoutKind::masterCenter), LayoutKind::dwindle);
    EXPECT_EQ(next(LayoutKind::dwindle), LayoutKind::masterCenter);
}

// A box edge within a small tolerance of the tile's edge counts as touching: 0.4 does and 0.6 does
// not. An inner edge moves in by the full gap of 9, so a 10-wide inner box would be left with 10 -
// 18 and is held at 0.
TEST(ApplyInnerGap, OnlyEdgesFacingOtherTilesLoseTheGap) {
    const Rect tile{0, 0, 1000, 800};
    struct Case {
        Rect box;
        Rect frame;
    };
    const Case cases[] = {
        {tile, tile},                                        // touches every edge
        {{0.4, 0, 999.6, 800}, {0.4, 0, 999.6, 800}},        // 0.4 inside still touches
        {{0, 0, 500, 800}, {0, 0, 491, 800}},                // left tile ends at 491
        {{500, 0, 500, 800}, {509, 0, 491, 800}},            // right tile starts at 509
        {{100, 100, 200, 200}, {109, 109, 182, 182}},        // inner all round
        {{100, 100, 10, 10}, {109, 109, 0, 0}},              // clamped, never negative
        {{0.6, 0, 999.4, 800}, {9.6, 0, 990.4, 800}},        // 0.6 away is an inner edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applyInnerGap(c.box, tile, 9), c.frame) << c.box.x << "," << c.box.y;
    }
}

TEST(Rail, OrientationAndMidpoint) {
    // The ends differ by 0.0005 in y, which still counts as horizontal.
    const Rail h{{0, 10}, {100, 10.0005}, Rail::Kind::split, 3};
    const Rail v{{50, 0}, {50, 80}, Rail::Kind::split, 4};
    EXPECT_TRUE(h.isHorizontal());
    EXPECT_FALSE(v.isHorizontal());
    EXPECT_EQ(v.mid(), (Point{50, 40}));
}

// Rail ends lying on the border of the tile area are drawn out to the outer rail, here from 20 to
// 10 or from 820 to 830. Ends that meet another rail inside stay where they are, so the lines join
// without crossing.
TEST(Arrangement, FormsTileAreaOuterRailAndExtendsRailEnds) {
    const Rect area{0, 0, 1040, 840};
    const Gaps gaps{10, 20};
    const std::vector<Rail> raw = {
        {{520, 20}, {520, 820}, Rail::Kind::split, 1},    // full height: both ends stretch
        {{520, 420}, {1020, 420}, Rail::Kind::split, 2},  // starts on rail 1: only the right end
        {{20, 300}, {520, 300}, Rail::Kind::split, 3},    // ends on rail 1: only the left end
        {{300, 20}, {300, 420}, Rail::Kind::split, 4},    // top end only
    };
    const FrameMap frames = {{7, Rect{20, 20, 490, 800}}};
    // The frames are passed through as given; the constructor does not take the inner gap off
    // them.
    const Arrangement a(area, gaps, frames, raw);
    EXPECT_EQ(a.area, area);
    EXPECT_EQ(a.tileArea, (Rect{20, 20, 1000, 800}));
    EXPECT_EQ(a.outerRail, (Rect{10, 10, 1020, 820}));
    EXPECT_EQ(a.frames, frames);
    const std::vector<Rail> expected = {
        {{520, 10}, {520, 830}, Rail::Kind::split, 1},
        {{520, 420}, {1030, 420}, Rail::Kind::split, 2},
        {{10, 300}, {520, 300}, Rail::Kind::split, 3},
        {{300, 10}, {300, 420}, Rail::Kind::split, 4},
    };
    EXPECT_EQ(a.rails, expected);
}

TEST(Arrangement, AreaNarrowerThanTwiceTheOuterGapHasAnEmptyTileArea) {
    const Arrangement a(Rect{5, 5, 30, 100}, Gaps{4, 20}, {}, {});
    // The width would be 30 - 40 and is held at 0, while the height keeps 100 - 40 = 60.
    EXPECT_EQ(a.tileArea, (Rect{25, 25, 0, 60}));
    // Half the outer gap sets the outer rail, 5 + 10 = 15; the inner gap of 4 plays no part.
    EXPECT_EQ(a.outerRail, (Rect{15, 15, 10, 80}));
    EXPECT_TRUE(a.frames.empty());
    EXPECT_TRUE(a.rails.empty());
}

}  // namespace
}  // namespace vorn
