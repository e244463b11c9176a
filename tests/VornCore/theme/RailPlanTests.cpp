/*
 * Checks the shapes that `RailPlan::plan` derives from an arrangement, its gaps and the windows'
 * corner radii. Rails become capsules, long rails also get bars, and bars are cut into coloured
 * segments; the outer gap adds bars along the area's edges, and the windows become holes in a
 * mask. The tests go from single rails to segments, then to toning near junctions, and last to the
 * edges and the mask. All expected values are plain coordinates, with y growing downwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/theme/RailPlan.h"

namespace vorn {
namespace {

using RailPlan::Painting;

// Fills in just the area, frames and rails; whatever else an `Arrangement` holds keeps its
// default.
Arrangement arrangementOf(Rect area, FrameMap frames, std::vector<Rail> rails) {
    Arrangement a;
    a.area = area;
    a.frames = std::move(frames);
    a.rails = std::move(rails);
    return a;
}

Rail rail(Point from, Point to, std::int64_t tag = 0) {
    Rail r;
    r.from = from;
    r.to = to;
    r.tag = tag;
    return r;
}

// `segments` holds one list per colour index, so the number of pieces in a painting is the sum
// over the lists.
size_t segmentCount(const Painting& p) {
    size_t n = 0;
    for (const auto& s : p.segments) n += s.size();
    return n;
}

TEST(RailsGeometry, RailsMakeCapsulesAndLongOnesBarsOfSegments) {
    struct Case {
        const char* name;
        Rail rail;
        double inner;
        std::vector<RailPlan::RoundedRect> capsules;
        std::vector<Rect> bars;
        size_t segments;
    };
    // The inner gap is half the capsule's thickness and also the amount the bar is shortened at
    // each end. From x 100 to 1500 with gap 8, the capsule is 1400 by 16 starting at y 492, and
    // the bar runs from 108 for 1400 - 16 = 1384. A bar needs at least 160 points, so a rail of
    // 175 (bar 159) has none and one of 176 does.
    const std::vector<Case> cases = {
        {"horizontal, 1384-point bar", rail({100, 500}, {1500, 500}), 8, {{{100, 492, 1400, 16}, 8}}, {{108, 492, 1384, 16}}, 5},
        {"vertical", rail({700, 100}, {700, 1000}), 8, {{{692, 100, 16, 900}, 8}}, {{692, 108, 16, 884}}, 5},
        {"bar of 159 points: no bar", rail({0, 500}, {175, 500}), 8, {{{0, 492, 175, 16}, 8}}, {}, 0},
        {"bar of 160 points", rail({0, 500}, {176, 500}), 8, {{{0, 492, 176, 16}, 8}}, {{8, 492, 160, 16}}, 5},
        {"bar of 2600 points: two groups", rail({0, 500}, {2616, 500}), 8, {{{0, 492, 2616, 16}, 8}}, {{8, 492, 2600, 16}}, 10},
        {"inner gap 0: nothing", rail({0, 500}, {1500, 500}), 0, {}, {}, 0},
        {"a 10-point rail: the corner fits", rail({100, 500}, {110, 500}), 8, {{{100, 492, 10, 16}, 5}}, {}, 0},
        {"ends the wrong way round: nothing", rail({500, 500}, {100, 500}), 8, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer gap is 0, which keeps edge bars out of `barRects`, so what remains comes from
        // the rail alone.
        auto p = RailPlan::plan(arrangementOf({0, 0, 3000, 2000}, {}, {c.rail}), Gaps{c.inner, 0}, {});
        EXPECT_EQ(p.capsules, c.capsules);
        EXPECT_EQ(p.barRects, c.bars);
        EXPECT_EQ(segmentCount(p), c.segments);
    }
}

TEST(RailsGeometry, SegmentsFillTheBarWithFourPointGapsInWholeGroups) {
    struct Case {
        Rect bar;
        std::int64_t seed;
        bool vertical;
        size_t count;
    };
    // Segments come in groups of five, one group per full 1300 points but at least one: 2599 still
    // gives 5, 2600 gives 10, 3900 gives 15, and 500 gives 5.
    const std::vector<Case> cases = {
        {{108, 492, 1384, 16}, 0, false, 5},
        {{0, 0, 16, 2599}, 7, true, 5},
        {{0, 0, 2600, 16}, 3, false, 10},
        {{0, 0, 3900, 16}, 5, false, 15},
        {{0, 0, 500, 16}, -4, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        auto segs = RailPlan::segments(c.bar, c.seed, c.vertical);
        ASSERT_EQ(segs.size(), c.count);
        double length = c.vertical ? c.bar.h : c.bar.w;
        // The gaps lie between segments, so there is one fewer than there are segments: a length
        // of 1384 with 5 segments leaves 1384 - 16 = 1368 to share out.
        double available = length - (c.count - 1) * 4.0;
        double start = c.vertical ? c.bar.y : c.bar.x;
        EXPECT_DOUBLE_EQ(c.vertical ? segs[0].rect.y : segs[0].rect.x, start);
        for (size_t i = 0; i < segs.size(); ++i) {
            const Rect& r = segs[i].rect;
            EXPECT_EQ(c.vertical ? r.w : r.h, c.vertical ? c.bar.w : c.bar.h);
            if (i > 0) {
                const Rect& prev = segs[i - 1].rect;
                EXPECT_NEAR(c.vertical ? r.y - prev.maxY() : r.x - prev.maxX(), 4, 1e-9);
            }
        }
        const Rect& last = segs.back().rect;
        // Rounding errors add up along the bar, hence a wider tolerance here than for a single
        // gap.
        EXPECT_NEAR(c.vertical ? last.maxY() : last.maxX(), start + length, 1e-6) << "the last segment ends at the far edge";
        size_t groups = c.count / 5;
        // The seed picks the weight of the first segment, and each group gets an equal share of
        // the length. In C++ the remainder of a negative number is negative, so 5 is added before
        // the second remainder: seed -4 gives -4, then 1, and uses weight 1.
        EXPECT_NEAR(c.vertical ? segs[0].rect.h : segs[0].rect.w,
                    available * RailPlan::kWeights[((c.seed % 5) + 5) % 5] / groups, 1e-9);
    }
    // The colour pattern starts at seed × 3 in the cycle of twelve: seed 0 puts the accent 1 third.
    auto segs = RailPlan::segments({0, 0, 1384, 16}, 0, false);
    EXPECT_EQ(segs[2].colour, 1);
    EXPECT_EQ(segs[0].colour, 0);
    segs = RailPlan::segments({0, 0, 1384, 16}, 1, false);  // from index 3: 0, 0, 2, 0, 0
    EXPECT_EQ(segs[2].colour, 2);
}

TEST(RailsGeometry, SegmentsNearAJunctionAreToned) {
    // A lone rail far from the area's corners: only its own ends are junctions.
    auto lone = RailPlan::plan(arrangementOf({0, 0, 3000, 3000}, {}, {rail({500, 1500}, {1884, 1500}, 0)}), Gaps{8, 0}, {});
    // The size must be certain before the accent segment is read below, since the window is placed
    // relative to it.
    ASSERT_EQ(lone.segments[1].size(), 1u) << "the accent segment lies in the middle, far from the ends";
    // A window corner within the pad (8 + 26) of that segment tones it.
    const Rect accent = lone.segments[1][0];
    // The window's top left corner is level with the middle of the segment and 30 points below it,
    // inside the pad of 34.
    FrameMap frames{{42, Rect{accent.midX(), accent.maxY() + 30, 200, 200}}};
    auto near = RailPlan::plan(arrangementOf({0, 0, 3000, 3000}, frames, {rail({500, 1500}, {1884, 1500}, 0)}), Gaps{8, 0}, {});
    // Toning recolours the segment and does not remove it: list 1 loses its entry and list 0 now
    // holds all five.
    EXPECT_TRUE(near.segments[1].empty());
    EXPECT_EQ(near.segments[0].size(), 5u);
}

TEST(RailsGeometry, EdgeBarsAndTheMask) {
    const Rect A{0, 25, 1920, 1055};
    FrameMap frames{{1, Rect{18, 43, 900, 1019}}, {2, Rect{936, 43, 966, 1019}}, {3, Rect{1500, 100, 30, 30}}};
    // Window 1 has no radius in the map, window 2 has 12, and window 3 asks for 20, more than half
    // its side of 30.
    auto p = RailPlan::plan(arrangementOf(A, frames, {}), Gaps{9, 18}, {{2, 12.0}, {3, 20.0}});
    // These are the right, top and bottom bars, each as thick as the outer gap. The right one
    // starts at 1920 - 18 = 1902 and stops 20 points short of the area at both ends, giving 1055 -
    // 40 = 1015. No bar is drawn on the left.
    EXPECT_EQ(p.barRects, (std::vector<Rect>{{1902, 45, 18, 1015}, {48, 25, 1850, 18}, {48, 1062, 1850, 18}}));
    // The mask reaches 6 points beyond the area on every side, so its width is 1920 + 12 and its
    // height 1055 + 12.
    EXPECT_EQ(p.maskOuter, (Rect{-6, 19, 1932, 1067}));
    EXPECT_EQ(p.holes, (std::vector<RailPlan::RoundedRect>{{frames[1], 20}, {frames[2], 12}, {frames[3], 15}}))
        << "missing radii are 20; a 30 × 30 window's corner is at most 15";

    auto empty = RailPlan::plan(arrangementOf(A, {}, {}), Gaps{9, 18}, {});
    EXPECT_EQ(empty.holes, (std::vector<RailPlan::RoundedRect>{{A.inset(18), 20}})) << "the empty desk is cut open";
    // With an outer gap of 0 the empty desk gets no hole at all, unlike the case above.
    auto noOuter = RailPlan::plan(arrangementOf(A, {}, {}), Gaps{9, 0}, {});
    EXPECT_TRUE(noOuter.holes.empty());
    EXPECT_TRUE(noOuter.barRects.empty());
}

// The step rotates the four accents and wraps in both directions: step 4 equals step 0, and step
// -1 equals step 3, which starts at accent 3.
TEST(RailsGeometry, FourAccentStepsComeBackToTheStart) {
    EXPECT_EQ(RailPlan::accentOrder(0), (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_EQ(RailPlan::accentOrder(1), (std::array<int, 4>{1, 2, 3, 0}));
    EXPECT_EQ(RailPlan::accentOrder(4), RailPlan::accentOrder(0));
    EXPECT_EQ(RailPlan::accentOrder(-1), RailPlan::accentOrder(3));
}

}  // namespace
}  // namespace vorn
