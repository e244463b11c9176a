/*
 * Exercises DwindleTree, a binary tree whose leaves are windows and whose splits divide a box in
 * two. The first child of a split gets ratio / 2 of the length, so 1.0 halves it and 1.5 gives 600
 * of 800. Calling arrange() turns the tree into frames and rails, but also stores state: the
 * orientation a new split received and the extents that resize() works from later. For this reason
 * the order of layouts and edits matters in many tests, which read the outcome through ids(),
 * snapshot() or another arrange().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/layout/DwindleTree.h"

namespace vorn {
namespace {

constexpr WindowID a = 1, b = 2, c = 3, d = 4, e = 5;

// Each insert splits the last leaf, so the tree leans right, as in a | (b | (c | d)), and ids()
// gives the order of insertion.
DwindleTree treeOf(std::initializer_list<WindowID> order) {
    DwindleTree t;
    for (WindowID id : order) t.insert(id);
    return t;
}

double rootRatio(const DwindleTree& t) {
    // On an empty tree value() throws, so a test that emptied it by mistake fails instead of
    // reading a missing snapshot.
    return t.snapshot().value().ratio;
}

TEST(DwindleTree, EmptyTreeLaysOutNothingButStillFormsTheAreas) {
    DwindleTree t;
    // Gaps are given as inner, then outer. The outer 20 shrinks the tile area on all four sides,
    // and the outer rail runs at half of that, 10 from the edge.
    const Arrangement arr = t.arrange({0, 0, 1040, 840}, {10, 20});
    EXPECT_TRUE(arr.frames.empty());
    EXPECT_TRUE(arr.rails.empty());
    EXPECT_EQ(arr.tileArea, (Rect{20, 20, 1000, 800}));
    EXPECT_EQ(arr.outerRail, (Rect{10, 10, 1020, 820}));
    EXPECT_TRUE(t.ids().empty());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.count(), 0);
    EXPECT_FALSE(t.snapshot().has_value());
    EXPECT_TRUE(t.slotsIfInserted(a, {0, 0, 1040, 840}, {10, 20}).empty());
}

TEST(DwindleTree, SingleWindowFillsTheTileArea) {
    DwindleTree t = treeOf({a});
    const Arrangement arr = t.arrange({0, 0, 1040, 840}, {10, 20});
    EXPECT_EQ(arr.frames, (FrameMap{{a, Rect{20, 20, 1000, 800}}}));
    EXPECT_TRUE(arr.rails.empty());
}

TEST(DwindleTree, TwoWindowsSplitSideBySideWithGaps) {
    DwindleTree t = treeOf({a, b});
    const Arrangement arr = t.arrange({0, 0, 1040, 840}, {10, 20});
    EXPECT_EQ(arr.tileArea, (Rect{20, 20, 1000, 800}));
    // The 1000-wide tile area divides at x = 520. Both windows give up the inner 10 on the side
    // facing the other, so a ends at 510 and b starts at 530.
    EXPECT_EQ(arr.frames, (FrameMap{{a, Rect{20, 20, 490, 800}}, {b, Rect{530, 20, 490, 800}}}));
    // The rail lies on the dividing line and reaches beyond the tile area to the outer rail, from
    // y = 10 to 830. Its tag, 1 for the root split, is the number resize() takes.
    EXPECT_EQ(arr.rails, (std::vector<Rail>{{{520, 10}, {520, 830}, Rail::Kind::split, 1}}));
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, b}));
}

TEST(DwindleTree, ThirdWindowSplitsTheNarrowRightHalfTopToBottom) {
    DwindleTree t = treeOf({a, b, c});
    const Arrangement arr = t.arrange({0, 0, 1000, 800}, Gaps::zero());
    // The right half is 500 wide, below the 920 needed for side by side, so b and c are stacked.
    EXPECT_EQ(arr.frames, (FrameMap{{a, Rect{0, 0, 500, 800}},
                                    {b, Rect{500, 0, 500, 400}},
                                    {c, Rect{500, 400, 500, 400}}}));
    const std::vector<Rail> rails = {{{500, 0}, {500, 800}, Rail::Kind::split, 1},
                                     {{500, 400}, {1000, 400}, Rail::Kind::split, 2}};
    EXPECT_EQ(arr.rails, rails);
}

// Orientation of the root split of two windows laid out in boxes of the given sizes.
struct OrientationCase {
    double w, h;
    bool stacked;
};

TEST(DwindleTree, OrientationFollowsTheBoxShape) {
    const OrientationCase cases[] = {
        {900, 300, true},     // narrower than 920: stacked although wider than tall
        {1000, 800, false},   // wide enough and wider than tall
        {1000, 1200, true},   // taller than wide
        {919.9, 5000, true},
        {920, 900, false},
    };
    for (const auto& k : cases) {
        // A fresh tree per case is needed, because a split remembers the orientation of its first
        // layout.
        DwindleTree t = treeOf({a, b});
        const Arrangement arr = t.arrange({0, 0, k.w, k.h}, Gaps::zero());
        ASSERT_EQ(arr.rails.size(), 1u);
        EXPECT_EQ(arr.rails[0].isHorizontal(), k.stacked) << k.w << "x" << k.h;
    }
}

TEST(DwindleTree, SplitRemembersItsFirstOrientation) {
    DwindleTree t = treeOf({a, b});
    // Reading the orientation lays the tree out and so may store it; the calls below depend on
    // their order.
    auto stacked = [&t](double w, double h) { return t.arrange({0, 0, w, h}, Gaps::zero()).rails[0].isHorizontal(); };
    EXPECT_TRUE(stacked(1000, 1200));
    EXPECT_TRUE(stacked(1600, 900));   // remembered top/bottom
    EXPECT_FALSE(stacked(1000, 400));  // too low: side by side, but still remembered
    EXPECT_EQ(t.snapshot()->preserved, true);
    EXPECT_TRUE(stacked(1000, 1100));

    t.preserveSplit = false;  // without memory the box decides every time
    // The stored flag was top/bottom before this call, so a side-by-side result shows that it is
    // ignored.
    EXPECT_FALSE(stacked(1600, 900));
}

TEST(DwindleTree, ForcedOrientationIgnoresTheSizeThresholds) {
    DwindleTree t = treeOf({a, b});
    t.setSplit(b, false);
    const Arrangement arr = t.arrange({0, 0, 600, 1000}, Gaps::zero());
    EXPECT_EQ(arr.frames, (FrameMap{{a, Rect{0, 0, 300, 1000}}, {b, Rect{300, 0, 300, 1000}}}));
}

TEST(DwindleTree, AdjustRatioGrowsTheNamedWindowWithinBounds) {
    DwindleTree t = treeOf({a, b});
    // The step is added to the ratio itself: 1.0 + 0.6 = 1.6. Another 0.5 would give 2.1 and is
    // held at 1.9.
    t.adjustRatio(a, 0.6);
    EXPECT_DOUBLE_EQ(rootRatio(t), 1.6);
    t.adjustRatio(a, 0.5);
    EXPECT_DOUBLE_EQ(rootRatio(t), 1.9);

    DwindleTree u = treeOf({a, b});
    // As the second child, b grows when the ratio falls: 1.0 - 0.5 = 0.5. The next step would
    // reach -4.5 and is held at 0.1.
    u.adjustRatio(b, 0.5);
    EXPECT_DOUBLE_EQ(rootRatio(u), 0.5);
    u.adjustRatio(b, 5);
    EXPECT_DOUBLE_EQ(rootRatio(u), 0.1);

    DwindleTree single = treeOf({a});
    single.adjustRatio(a, 0.5);
    EXPECT_DOUBLE_EQ(rootRatio(single), 1.0);
    single.adjustRatio(c, 0.5);  // not in the tree
    EXPECT_DOUBLE_EQ(rootRatio(single), 1.0);
}

TEST(DwindleTree, ToggleFlipsTheRememberedOrientation) {
    DwindleTree t = treeOf({a, b});
    t.toggleSplit(b);  // never laid out: becomes top/bottom
    EXPECT_EQ(t.snapshot()->preserved, true);
    // A fresh split would be side by side at 2000 × 800, so stacking shows that the toggle counted
    // before any layout.
    EXPECT_TRUE(t.arrange({0, 0, 2000, 800}, Gaps::zero()).rails[0].isHorizontal());
    // Both windows share one parent, so naming either flips the same split.
    t.toggleSplit(a);
    EXPECT_EQ(t.snapshot()->preserved, false);
    EXPECT_FALSE(t.arrange({0, 0, 2000, 800}, Gaps::zero()).rails[0].isHorizontal());
    DwindleTree single = treeOf({a});
    single.toggleSplit(a);
    EXPECT_EQ(single.snapshot()->preserved, std::nullopt);
}

TEST(DwindleTree, RemoveFoldsTheSiblingIntoTheParent) {
    DwindleTree only = treeOf({a});
    only.remove(a);
    EXPECT_TRUE(only.isEmpty());

    // a | (b over c) with a custom ratio on the (b, c) split: removing a lifts that split whole.
    DwindleTree t = treeOf({a, b, c});
    // This layout makes the b-c split remember top/bottom from its 500-wide half. After the
    // removal it fills 1000 × 800, where a fresh split would go side by side.
    t.arrange({0, 0, 1000, 800}, Gaps::zero());
    t.adjustRatio(b, 0.5);
    t.remove(a);
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{b, c}));
    const Arrangement arr = t.arrange({0, 0, 1000, 800}, Gaps::zero());
    // The lifted split keeps its ratio of 1.5, so b gets 1.5 / 2 of 800 = 600.
    EXPECT_EQ(arr.frames, (FrameMap{{b, Rect{0, 0, 1000, 600}}, {c, Rect{0, 600, 1000, 200}}}));
    ASSERT_EQ(arr.rails.size(), 1u);
    EXPECT_EQ(arr.rails[0].tag, 1);  // the remaining split is the root now

    t.remove(e);  // not in the tree
    EXPECT_EQ(t.count(), 2);
}

TEST(DwindleTree, InsertNearSplitsThatLeafOrElseTheLast) {
    DwindleTree t = treeOf({a, b});
    // The newcomer becomes the second child of the leaf it splits, which puts it right after its
    // neighbour in ids().
    t.insert(c, a);
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, c, b}));
    t.insert(d, e);  // e is not in the tree: the last leaf is split
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, c, b, d}));
    // Frames are keyed by window, so a second leaf for the same id would take up space without a
    // frame of its own.
    t.insert(a);  // already present
    EXPECT_EQ(t.count(), 4);
}

TEST(DwindleTree, InsertFirstTakesTheFirstHalfOfTheWholeTree) {
    DwindleTree t = treeOf({a, b});
    t.arrange({0, 0, 1000, 800}, Gaps::zero());
    t.insertFirst(c);
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{c, a, b}));
    const Arrangement arr = t.arrange({0, 0, 2000, 800}, Gaps::zero());
    EXPECT_EQ(arr.frames.at(c), (Rect{0, 0, 1000, 800}));
    // The old root moved whole: its remembered side-by-side split holds in the 1000-wide half.
    EXPECT_EQ(arr.frames.at(a), (Rect{1000, 0, 500, 800}));
    t.insertFirst(a);
    EXPECT_EQ(t.count(), 3);
}

TEST(DwindleTree, SwapAndReplaceKeepTheShape) {
    DwindleTree t = treeOf({a, b, c});
    t.swap(a, c);
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{c, b, a}));
    t.swap(a, e);
    t.swap(a, a);
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{c, b, a}));
    // The new window takes over the old one's leaf. The two calls after it are refused: one would
    // put a in two leaves, the other has no leaf to change.
    t.replace(b, d);
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{c, d, a}));
    t.replace(d, a);  // a is already in the tree
    t.replace(e, b);  // e is not
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{c, d, a}));
    EXPECT_TRUE(t.contains(d));
    EXPECT_FALSE(t.contains(b));
}

TEST(DwindleTree, CopyIsDeepAndIndependent) {
    DwindleTree t = treeOf({a, b, c});
    t.splitWidthMultiplier = 1.5;
    t.leafMinimums[a] = {100, 200};
    t.setSplit(b, false);
    DwindleTree k = t.copy();
    EXPECT_EQ(k.ids(), t.ids());
    EXPECT_EQ(k.splitWidthMultiplier, 1.5);
    EXPECT_EQ(k.leafMinimums, t.leafMinimums);
    // Comparing whole layouts also covers the forced split, which ids() cannot show.
    EXPECT_EQ(k.arrange({0, 0, 1000, 800}, Gaps::zero()), t.arrange({0, 0, 1000, 800}, Gaps::zero()));
    k.remove(b);
    k.adjustRatio(a, 0.5);
    // Nodes shared between the two trees would show up here as a missing b or a root ratio of 1.5.
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, b, c}));
    EXPECT_DOUBLE_EQ(rootRatio(t), 1.0);
    k.resize(1, 100);  // the copy has no record of t's layout pass: nothing happens
}

// A drag moves the dividing line, so the ratio changes by 2 × drag / extent: -100 of 1200 gives 1
// - 200/1200. The outer gap is zero, which makes the side of the area the extent.
struct ResizeCase {
    const char* name;
    Rect area;
    double inner;
    double drag;
    double ratio;
};

// A ratio of 920/1200 leaves the first side 460, and 2 - 920/1200 leaves the second side 460;
// stacked halves keep 210. In an 800 extent the bounds would cross, 920/800 = 1.15 against 0.85,
// so the wide ones apply and 1 + 2000/800 = 3.5 is held at 1.9.
TEST(DwindleTree, ResizeKeepsEachSideAboveItsFloor) {
    const ResizeCase cases[] = {
        {"side by side, extent 1200, +200 stops at 2 - 920/1200", {0, 0, 1200, 800}, 0, 200, 2 - 920.0 / 1200},
        {"side by side, extent 1200, -100", {0, 0, 1200, 800}, 0, -100, 1 - 200.0 / 1200},
        {"side by side, extent 1200, -200 stops at 920/1200", {0, 0, 1200, 800}, 0, -200, 920.0 / 1200},
        {"top/bottom, extent 1200, floor 420", {0, 0, 1000, 1200}, 0, -1000, 420.0 / 1200},
        {"extent below the floor: 0.1 … 1.9", {0, 0, 800, 600}, 0, 1000, 1.9},
    };
    for (const auto& k : cases) {
        DwindleTree t = treeOf({a, b});
        if (k.area.w == 800) t.setSplit(b, false);  // keep the narrow box side by side
        t.arrange(k.area, {k.inner, 0});
        t.resize(1, k.drag);
        EXPECT_NEAR(rootRatio(t), k.ratio, 1e-9) << k.name;
    }
}

// Without a layout there is no extent to convert a distance with. Two windows have one split, so 1
// is the sole valid tag. A NaN stored as ratio would spread into the frames.
TEST(DwindleTree, ResizeIgnoresUnknownTagsAndBadDistances) {
    DwindleTree t = treeOf({a, b});
    t.resize(1, 100);  // never laid out
    t.arrange({0, 0, 2000, 800}, Gaps::zero());
    t.resize(0, 100);
    t.resize(2, 100);
    t.resize(-5, 100);
    t.resize(1, std::nan(""));
    t.resize(1, INFINITY);
    EXPECT_DOUBLE_EQ(rootRatio(t), 1.0);
}

TEST(DwindleTree, ResizeHoldsTheWindowsMinimumSizes) {
    // First child's only window needs 900 + 2 × inner: the line stays 920 from the left.
    DwindleTree t = treeOf({a, b});
    t.leafMinimums[a] = {900, 0};
    t.arrange({0, 0, 2000, 1000}, {10, 0});
    // The drag alone would bring the ratio to 0. The need of 920 in 2000 stops it at 2 × 920/2000
    // = 0.92.
    t.resize(1, -1000);
    EXPECT_NEAR(rootRatio(t), 0.92, 1e-12);

    // Second child's needs narrow the upper bound: 2 - 2 × 1120/2000.
    t.leafMinimums = {{b, {1100, 0}}};
    // Changed minimums count without a new arrange(), because resize() reads them when called and
    // reuses the recorded 2000. From 0.92 the drag alone would reach 1.92.
    t.resize(1, 1000);
    EXPECT_NEAR(rootRatio(t), 0.88, 1e-12);

    // Minimums that cannot both fit leave the floor bounds: 920/2000 … 2 − 920/2000.
    t.leafMinimums = {{a, {1500, 0}}, {b, {1500, 0}}};
    // Here a needs a ratio of at least 1.52 and b allows at most 0.48. No ratio meets both, so
    // both demands are dropped.
    t.resize(1, -1000);
    EXPECT_NEAR(rootRatio(t), 0.46, 1e-12);
}

TEST(DwindleTree, ResizeDemandAddsAlongTheAxisAndTakesTheLargerAcrossIt) {
    // (a | b) | c in 4000 wide: the first child lays a and b side by side, so their widths add.
    DwindleTree t = treeOf({a, c});
    t.insert(b, a);
    t.leafMinimums = {{a, {600, 0}}, {b, {700, 0}}};
    t.arrange({0, 0, 4000, 1000}, {10, 0});
    t.resize(1, -3000);
    // Both widths count with their gaps: (600 + 20) + (700 + 20) = 1340.
    EXPECT_NEAR(rootRatio(t), 2 * 1340.0 / 4000, 1e-12);

    // (a over b) | c in 1800 wide: the first child's box is 900 wide, stacked, so the larger width.
    DwindleTree u = treeOf({a, c});
    u.insert(b, a);
    u.leafMinimums = {{a, {600, 0}}, {b, {950, 0}}};
    u.arrange({0, 0, 1800, 1000}, {10, 0});
    u.resize(1, -3000);
    // The larger of 620 and 970 decides, giving about 1.078. The ratio rises from 1.0 although the
    // drag goes left, since the lower bound lies above the starting value.
    EXPECT_NEAR(rootRatio(u), 2 * 970.0 / 1800, 1e-12);
}

TEST(DwindleTree, RebuildFromColumnsDividesEvenlyAndForcesEverySplit) {
    DwindleTree t;
    // The empty column is skipped and takes no width, so two columns of 500 remain.
    t.rebuildColumns({{a, b}, {}, {c}});
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, b, c}));
    const FrameMap wide = {{a, Rect{0, 0, 500, 400}}, {b, Rect{0, 400, 500, 400}}, {c, Rect{500, 0, 500, 800}}};
    EXPECT_EQ(t.arrange({0, 0, 1000, 800}, Gaps::zero()).frames, wide);
    // Forced: a narrow area keeps the columns side by side.
    EXPECT_EQ(t.arrange({0, 0, 600, 800}, Gaps::zero()).frames.at(c), (Rect{300, 0, 300, 800}));

    t.rebuildColumns({{a}, {b}, {c}, {d}});
    const FrameMap four = t.arrange({0, 0, 1000, 800}, Gaps::zero()).frames;
    // Repeated halving would give 500, 250, 125 and 125, so equal widths need ratios that follow
    // from the number of columns.
    for (WindowID id : {a, b, c, d}) EXPECT_DOUBLE_EQ(four.at(id).w, 250) << id;

    t.rebuildColumns({{}, {}});
    EXPECT_TRUE(t.isEmpty());
    t.rebuildColumns({{a, b}, {a, c}});  // a window is placed once
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, b, c}));
}

struct PresetCase {
    DwindlePreset preset;
    std::vector<WindowID> ids;
    FrameMap frames;
};

// Columns and rows halve what is left: 800, 400, 200, 200. The main window gets 1040 of 1600, a
// ratio of 1.3, and its stack is halved in the same way. The grid deals windows out in turn, so a,
// c, e go left and b, d right.
TEST(DwindleTree, PresetsRebuildTheirShapes) {
    const PresetCase cases[] = {
        {DwindlePreset::columns, {a, b, c, d},
         {{a, {0, 0, 800, 800}}, {b, {800, 0, 400, 800}}, {c, {1200, 0, 200, 800}}, {d, {1400, 0, 200, 800}}}},
        {DwindlePreset::rows, {a, b, c, d},
         {{a, {0, 0, 1600, 400}}, {b, {0, 400, 1600, 200}}, {c, {0, 600, 1600, 100}}, {d, {0, 700, 1600, 100}}}},
        {DwindlePreset::mainStack, {a, b, c, d},
         {{a, {0, 0, 1040, 800}}, {b, {1040, 0, 560, 400}}, {c, {1040, 400, 560, 200}}, {d, {1040, 600, 560, 200}}}},
        {DwindlePreset::grid, {a, b, c, d, e},
         {{a, {0, 0, 800, 400}}, {c, {0, 400, 800, 200}}, {e, {0, 600, 800, 200}},
          {b, {800, 0, 800, 400}}, {d, {800, 400, 800, 400}}}},
        {DwindlePreset::columns, {a}, {{a, {0, 0, 1600, 800}}}},
        {DwindlePreset::grid, {a, b}, {{a, {0, 0, 800, 800}}, {b, {800, 0, 800, 800}}}},
        {DwindlePreset::mainStack, {a, b, a, c},  // a repeated window counts once
         {{a, {0, 0, 1040, 800}}, {b, {1040, 0, 560, 400}}, {c, {1040, 400, 560, 400}}}},
    };
    for (const auto& k : cases) {
        // Starting from other windows shows that a rebuild replaces the old contents, since d and
        // e must be gone unless listed.
        DwindleTree t = treeOf({e, d});
        t.rebuildPreset(k.preset, k.ids);
        EXPECT_EQ(t.arrange({0, 0, 1600, 800}, Gaps::zero()).frames, k.frames) << rawValue(k.preset);
    }
    DwindleTree t = treeOf({a, b});
    t.rebuildPreset(DwindlePreset::rows, {});
    EXPECT_TRUE(t.isEmpty());
    t.rebuildPreset(DwindlePreset::columns, {a});
    EXPECT_TRUE(t.arrange({0, 0, 1600, 800}, Gaps::zero()).rails.empty());
}

TEST(DwindleTree, RebuildFromOrderHalvesTheLastLeaf) {
    DwindleTree t = treeOf({e});
    t.setSplit(e, true);
    t.rebuildOrder({a, b, c});
    // Equality with a fresh tree, rails included, shows that nothing of the former tree remains.
    EXPECT_EQ(t.arrange({0, 0, 1000, 800}, Gaps::zero()), treeOf({a, b, c}).arrange({0, 0, 1000, 800}, Gaps::zero()));
}

TEST(DwindlePreset, RawTextsAndLabels) {
    // Expected texts are paired with the presets by position, so adding or reordering one means
    // changing both arrays. Raw texts match exactly: "main-stack" has a hyphen, unlike the
    // enumerator.
    ASSERT_EQ(allCases<DwindlePreset>().size(), 4u);
    const char* labels[] = {"COLUMNS", "ROWS", "2-COL GRID", "MAIN + STACK"};
    const char* raws[] = {"columns", "rows", "grid", "main-stack"};
    for (std::size_t i = 0; i < 4; ++i) {
        const DwindlePreset p = allCases<DwindlePreset>()[i];
        EXPECT_EQ(label(p), labels[i]);
        EXPECT_EQ(rawValue(p), raws[i]);
        EXPECT_EQ(fromRaw<DwindlePreset>(raws[i]), p);
    }
    EXPECT_EQ(fromRaw<DwindlePreset>("mainStack"), std::nullopt);
    EXPECT_EQ(fromRaw<DwindlePreset>("Grid"), std::nullopt);
}

TEST(DwindleTree, SlotsOfferTheHalfOfEachLeafANewWindowWouldTake) {
    DwindleTree t = treeOf({a, b});
    const Rect area{0, 0, 1040, 840};
    const Gaps gaps{10, 20};
    // The box of a starts at y = 20, so its bottom half begins at 420. Taking the inner 10 off the
    // top and right gives y = 430 and 490 × 390.
    const FrameMap slots = t.slotsIfInserted(c, area, gaps);
    // Each half is 500 × 800 and narrow, so the newcomer takes its bottom half.
    EXPECT_EQ(slots, (FrameMap{{a, Rect{20, 430, 490, 390}}, {b, Rect{530, 430, 490, 390}}}));
    EXPECT_EQ(t.ids(), (std::vector<WindowID>{a, b}));  // unchanged

    const FrameMap present = t.slotsIfInserted(b, area, gaps);
    // A window that is already placed gets its present frame under both leaves.
    EXPECT_EQ(present, (FrameMap{{a, Rect{530, 20, 490, 800}}, {b, Rect{530, 20, 490, 800}}}));
}

TEST(DwindleTree, SlotsMatchInsertingIntoACopy) {
    DwindleTree t;
    t.rebuildPreset(DwindlePreset::grid, {1, 2, 3, 4, 5, 6, 7});
    t.adjustRatio(3, 0.3);
    t.insert(8, 2);
    const Rect area{0, 0, 2560, 1440};
    const Gaps gaps{6, 12};
    // Orientations are settled first, so the slots and the copies start from the same remembered
    // splits.
    t.arrange(area, gaps);
    const FrameMap slots = t.slotsIfInserted(99, area, gaps);
    ASSERT_EQ(slots.size(), 8u);
    for (WindowID w : t.ids()) {
        // Inserting and laying out change a tree, so each leaf gets its own copy. The frames are
        // compared exactly, which ties slotsIfInserted() to the same rules as a real insert.
        DwindleTree trial = t.copy();
        trial.insert(99, w);
        EXPECT_EQ(slots.at(w), trial.arrange(area, gaps).frames.at(99)) << w;
    }
}

}  // namespace
}  // namespace vorn
