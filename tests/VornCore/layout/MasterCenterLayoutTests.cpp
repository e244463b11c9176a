/*
 * Checks how an ordered window list becomes a centre and two side stacks, and how frames, rails
 * and drags follow from that. The order and the `centre` set decide the roles, dealing sends side
 * windows right or left, and the tile width and window count decide whether two stacks, one or
 * none are drawn. Arranging also changes the layout: it stores the tile width, widened side
 * fractions and split records, which a later resize by rail tag reads. Tests that drag therefore
 * arrange first, and their numbers depend on the order of calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "VornCore/layout/DwindleTree.h"
#include "VornCore/layout/MasterCenterLayout.h"

namespace vorn {
namespace {

// With `a` as the only centre window and alternate dealing, b, d, f and h go right and c, e, g and
// i go left. The expected frames below are easiest to read with that in mind.
constexpr WindowID a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8, i = 9;
using Ids = std::vector<WindowID>;

// Keeps the rails in the order they were produced, so a comparison checks that order as well as
// the tags.
std::vector<std::int64_t> tags(const Arrangement& arr) {
    std::vector<std::int64_t> out;
    for (const Rail& r : arr.rails) out.push_back(r.tag);
    return out;
}

TEST(MasterCenterLayout, StartsWithItsInitialValuesAndClampsAssignments) {
    MasterCenterLayout m(0.55);
    EXPECT_DOUBLE_EQ(m.mfact(), 0.55);
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.225);
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.225);
    EXPECT_EQ(m.sideCapacity, 2);
    EXPECT_EQ(m.sideBySideMinWidth, 900);
    EXPECT_EQ(m.lastTileW(), 1.0);
    EXPECT_DOUBLE_EQ(MasterCenterLayout(2.0).mfact(), 0.95);
    m.setMfact(0.01);
    EXPECT_DOUBLE_EQ(m.mfact(), 0.05);
    m.setLeftFrac(0.9);
    m.setRightFrac(0.01);
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.65);
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.08);
    // NaN has no nearest limit, since it compares false with everything, so the assignment must
    // leave the earlier fraction in place.
    m.setLeftFrac(std::nan(""));
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.65);

    m.setWeight(a, 5);
    m.setWeight(b, 0.1);
    EXPECT_EQ(m.weights(), (std::map<WindowID, double>{{a, 3.0}, {b, 0.35}}));
    // Setting the whole map replaces it instead of merging, so a and b vanish, and the limits hold
    // here too: 7 becomes 3.
    m.setWeights({{c, 7}, {d, 1.5}});
    EXPECT_EQ(m.weights(), (std::map<WindowID, double>{{c, 3.0}, {d, 1.5}}));
    // A reset removes the entry; it does not store a neutral weight.
    m.resetWeight(c);
    EXPECT_EQ(m.weights(), (std::map<WindowID, double>{{d, 1.5}}));
}

TEST(MasterCenterLayout, RolesComeFromTheCentreSetOrTheFirstWindow) {
    MasterCenterLayout m(0.55);
    EXPECT_EQ(m.masters({}), Ids{});
    EXPECT_EQ(m.masters({a, b, c}), (Ids{a}));
    EXPECT_EQ(m.slaves({a, b, c}), (Ids{b, c}));
    // Membership counts wherever the window stands, so c leaves its place between b and d, and the
    // remaining side windows keep their order.
    m.centre = {c, a, e};  // e is not in the order and plays no part
    EXPECT_EQ(m.masters({a, b, c, d}), (Ids{a, c}));
    EXPECT_EQ(m.slaves({a, b, c, d}), (Ids{b, d}));
}

TEST(MasterCenterLayout, DealsSideWindowsByTheFixedCountsOrAlternately) {
    MasterCenterLayout m(0.55);
    const Ids six = {a, b, c, d, e, f};
    // The first list of `Sides` is the right stack and the second the left. Without fixed counts,
    // even positions go right and odd ones left.
    EXPECT_EQ(m.dealSides(six), (MasterCenterLayout::Sides{{a, c, e}, {b, d, f}}));
    // The counts cover the first 1 + 3 = 4 positions. From position 4 on, dealing falls back to
    // even right, odd left, so e goes right and f left.
    m.leftCount = 1;
    m.rightCount = 3;
    // right, left, right, right, right, left
    EXPECT_EQ(m.dealSides(six), (MasterCenterLayout::Sides{{a, c, d, e}, {b, f}}));

    struct Case {
        int index, right, left;
        bool goesRight;
    };
    // Each row is a position, then the right and left counts. With 0 right and 2 left, positions 0
    // and 1 must go left; position 2 is past both counts and, being even, goes right.
    const Case cases[] = {
        {0, 2, 2, true}, {1, 2, 2, false}, {3, 2, 2, false}, {4, 2, 2, true}, {5, 2, 2, false},
        {0, 0, 2, false}, {1, 0, 2, false}, {2, 0, 2, true}, {3, 0, 2, false},
        {2, 3, 1, true}, {4, 3, 1, true}, {5, 3, 1, false}, {6, 3, 1, true},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(MasterCenterLayout::slaveGoesRight(k.index, k.right, k.left), k.goesRight)
            << k.index << " " << k.right << " " << k.left;
    }
}

TEST(MasterCenterLayout, AnswersWhereTheNextWindowGoes) {
    MasterCenterLayout m(0.55);
    EXPECT_FALSE(m.newWindowGoesToCentre({}));
    // The first window is the centre and does not count. Two sides of capacity 2 are full at four
    // side windows, and only then is the next window sent to the centre.
    EXPECT_FALSE(m.newWindowGoesToCentre({a, b, c, d}));  // three side windows
    EXPECT_TRUE(m.newWindowGoesToCentre({a, b, c, d, e}));  // four
    EXPECT_TRUE(m.nextSlaveIsRight({a}));
    EXPECT_FALSE(m.nextSlaveIsRight({a, b}));
    EXPECT_EQ(m.slaveIsRight(b, {a, b, c}), true);
    EXPECT_EQ(m.slaveIsRight(c, {a, b, c}), false);
    EXPECT_EQ(m.slaveIsRight(a, {a, b, c}), std::nullopt);  // the master
    EXPECT_EQ(m.slaveIsRight(f, {a, b, c}), std::nullopt);  // not in the order

    // Fixed counts replace the default capacity, so 0 + 2 is already full with two side windows.
    // They also override alternation: position 1 would otherwise go left.
    m.leftCount = 0;
    m.rightCount = 2;
    EXPECT_TRUE(m.nextSlaveIsRight({a, b}));
    EXPECT_FALSE(m.newWindowGoesToCentre({a, b}));
    EXPECT_TRUE(m.newWindowGoesToCentre({a, b, c}));
}

TEST(MasterCenterLayout, SideWidthsKeepFiveHundredPointsWhereTheyCan) {
    struct Case {
        double left, right, tile;
        MasterCenterLayout::SideWidths out;
    };
    // Inputs are widths in points, and a zero side has no windows and stays zero. A tile of 999
    // gets no sides at all. In the row 450 and 1100 on 2000, widening the left to 500 would leave
    // the centre 400, so nothing changes. On 1200 with both stacks the sides may take 600
    // together: 400 + 400 is scaled by 0.75 to 300 each, and 300 + 900 by 0.5 to 150 and 450.
    const Case cases[] = {
        {450, 450, 999, {0, 0}},
        {0, 270, 1200, {0, 500}},
        {270, 0, 1200, {500, 0}},
        {450, 0, 2000, {500, 0}},
        {450, 450, 2000, {500, 500}},
        {700, 450, 2000, {700, 500}},      // wider sides keep their size
        {450, 1100, 2000, {450, 1100}},    // the centre would drop below 500: not widened
        {1200, 300, 2000, {1200, 300}},
        // Both stacks on a medium tile: no 500-point floor, the two leaving the centre half the tile.
        {270, 270, 1200, {270, 270}},
        {400, 400, 1200, {300, 300}},
        {300, 900, 1200, {150, 450}},      // each keeps its share of the half: the left is not squeezed out
    };
    MasterCenterLayout m(0.55);
    for (const auto& k : cases) {
        EXPECT_EQ(m.sideWidths(k.left, k.right, k.tile), k.out) << k.left << " " << k.right << " " << k.tile;
    }
}

TEST(MasterCenterLayout, CentreWidthsShareTheRestByWeight) {
    MasterCenterLayout m(0.55);
    // A window without its own minimum counts as 900, so the demand is 900 + 1200 = 2100.
    m.minWidths[b] = 1200;
    EXPECT_DOUBLE_EQ(m.centreDemand({a, b}), 2100);
    m.setWeight(a, 3);
    // Only the surplus is shared by weight: 2900 − 2100 = 800, split 3 to 1 into 600 and 200, each
    // added to that window's base. When the room is too small the bases are returned as they are,
    // so the sum can exceed the width given.
    const std::vector<double> w = m.centreWidths({a, b}, 2900);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_DOUBLE_EQ(w[0], 900 + 600);
    EXPECT_DOUBLE_EQ(w[1], 1200 + 200);
    EXPECT_EQ(m.centreWidths({a, b}, 1000), (std::vector<double>{900, 1200}));  // never below the base
}

// An empty `centre` leaves the first window as the only centre window. The expected tags are
// compared in order.
struct ArrangeCase {
    const char* name;
    Ids order;
    std::set<WindowID> centre;
    double tileW;
    FrameMap frames;
    std::vector<std::int64_t> tags;
};

TEST(MasterCenterLayout, ArrangesCentreAndStacksByTileWidth) {
    const double H = 1000;
    // Tags 1 and 2 are the left and right side boundaries. Lines inside stacks count up from 101
    // on the left, 151 on the right and 201 in the centre, and the boundaries come last. When
    // stacks merge, the order depends on where they go: a single right stack lists right-dealt
    // windows first (b, d, c, e), while a narrow tile puts left-dealt ones first after the centre
    // window (a, c, b, d).
    const ArrangeCase cases[] = {
        {"one window fills the tile", {a}, {}, 2000, {{a, {0, 0, 2000, H}}}, {}},
        {"two windows on 2000: the side goes right, widened to 500", {a, b}, {}, 2000,
         {{a, {0, 0, 1500, H}}, {b, {1500, 0, 500, H}}}, {2}},
        {"three windows on 2000: a side each", {a, b, c}, {}, 2000,
         {{c, {0, 0, 500, H}}, {a, {500, 0, 1000, H}}, {b, {1500, 0, 500, H}}}, {1, 2}},
        {"three windows on 1200: one right stack", {a, b, c}, {}, 1200,
         {{a, {0, 0, 700, H}}, {b, {700, 0, 500, H / 2}}, {c, {700, H / 2, 500, H / 2}}}, {151, 2}},
        {"five windows on 1200: the four side windows in one right stack", {a, b, c, d, e}, {}, 1200,
         {{a, {0, 0, 700, H}}, {b, {700, 0, 500, H / 4}}, {d, {700, H / 4, 500, H / 4}}, {c, {700, H / 2, 500, H / 4}},
          {e, {700, 3 * H / 4, 500, H / 4}}},
         {151, 152, 153, 2}},
        {"nine windows on 1200: the eight side windows share both stacks", {a, b, c, d, e, f, g, h, i}, {}, 1200,
         {{a, {270, 0, 660, H}},
          {c, {0, 0, 270, H / 4}}, {e, {0, H / 4, 270, H / 4}}, {g, {0, H / 2, 270, H / 4}}, {i, {0, 3 * H / 4, 270, H / 4}},
          {b, {930, 0, 270, H / 4}}, {d, {930, H / 4, 270, H / 4}}, {f, {930, H / 2, 270, H / 4}},
          {h, {930, 3 * H / 4, 270, H / 4}}},
         {101, 102, 103, 151, 152, 153, 1, 2}},
        {"narrow tile: all centre, rows", {a, b, c, d}, {}, 900,
         {{a, {0, 0, 900, H / 4}}, {c, {0, H / 4, 900, H / 4}}, {b, {0, H / 2, 900, H / 4}},
          {d, {0, 3 * H / 4, 900, H / 4}}},
         {201, 202, 203}},
        {"two masters on 3000: columns", {a, b}, {a, b}, 3000,
         {{a, {0, 0, 1500, H}}, {b, {1500, 0, 1500, H}}}, {201}},
        {"four masters on 3000: more than three columns, rows", {a, b, c, d}, {a, b, c, d}, 3000,
         {{a, {0, 0, 3000, H / 4}}, {b, {0, H / 4, 3000, H / 4}}, {c, {0, H / 2, 3000, H / 4}},
          {d, {0, 3 * H / 4, 3000, H / 4}}},
         {201, 202, 203}},
    };
    for (const auto& k : cases) {
        MasterCenterLayout m(0.55);
        m.centre = k.centre;
        const Arrangement arr = m.arrange(k.order, {0, 0, k.tileW, H}, Gaps::zero());
        EXPECT_EQ(arr.frames, k.frames) << k.name;
        EXPECT_EQ(tags(arr), k.tags) << k.name;
        EXPECT_EQ(m.lastTileW(), k.tileW) << k.name;
    }
}

TEST(MasterCenterLayout, WideningIsRememberedInTheSideFractions) {
    MasterCenterLayout m(0.55);
    // The right side asks for 0.225 × 2000 = 450 points, is drawn at 500, and the fraction is
    // rewritten to 500 / 2000 = 0.25. Later drags start from what is on screen.
    m.arrange({a, b}, {0, 0, 2000, 1000}, Gaps::zero());
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.25);
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.225);  // empty side: untouched
    m.arrange({a, b, c}, {0, 0, 1200, 1000}, Gaps::zero());
    EXPECT_DOUBLE_EQ(m.rightFrac(), 500.0 / 1200);
}

TEST(MasterCenterLayout, GapsAndRailsFollowTheArrangementRules) {
    MasterCenterLayout m(0.55);
    // The 20-point margin leaves a 2000-wide tile, whose boundary lies at 20 + 1500 = 1520. Each
    // frame stops 10 points short of that line, and the rail runs 10 points past the tile at both
    // ends.
    const Arrangement arr = m.arrange({a, b}, {0, 0, 2040, 1040}, {10, 20});
    EXPECT_EQ(arr.frames, (FrameMap{{a, {20, 20, 1490, 1000}}, {b, {1530, 20, 490, 1000}}}));
    EXPECT_EQ(arr.rails, (std::vector<Rail>{{{1520, 10}, {1520, 1030}, Rail::Kind::split, 2}}));
    EXPECT_EQ(arr.tileArea, (Rect{20, 20, 2000, 1000}));

    // Even with no windows the tile width is recorded: 1640 − 2 × 20 = 1600.
    const Arrangement none = m.arrange({}, {0, 0, 1640, 1040}, {10, 20});
    EXPECT_TRUE(none.frames.empty());
    EXPECT_TRUE(none.rails.empty());
    EXPECT_EQ(m.lastTileW(), 1600);
}

TEST(MasterCenterLayout, CentreFallsBackToRows) {
    struct Case {
        const char* name;
        void (*setup)(MasterCenterLayout&);
    };
    // Two centre windows need 2 × 900 = 1800 points and would fit side by side on 2000, so each
    // row supplies one separate reason for rows. In the last one the demand becomes 1200 + 900 =
    // 2100.
    const Case cases[] = {
        {"at most one column", [](MasterCenterLayout& m) { m.maxCentreColumns = 1; }},
        {"stacked by choice", [](MasterCenterLayout& m) { m.centreStacked = true; }},
        {"a minimum width that does not fit", [](MasterCenterLayout& m) { m.minWidths[a] = 1200; }},
    };
    for (const auto& k : cases) {
        MasterCenterLayout m(0.55);
        m.centre = {a, b};
        k.setup(m);
        const Arrangement arr = m.arrange({a, b}, {0, 0, 2000, 1000}, Gaps::zero());
        EXPECT_EQ(arr.frames.at(b), (Rect{0, 500, 2000, 500})) << k.name;
    }
    MasterCenterLayout wide(0.55);
    wide.centre = {a, b, c, d};
    // Four columns need both the raised limit and the room: 4 × 900 = 3600 fits into 4000.
    wide.maxCentreColumns = 4;
    EXPECT_EQ(wide.arrange({a, b, c, d}, {0, 0, 4000, 1000}, Gaps::zero()).frames.at(d), (Rect{3000, 0, 1000, 1000}));
}

TEST(MasterCenterLayout, ReserveCentrePullsBothSidesBack) {
    MasterCenterLayout m(0.55);
    // Two centre windows need 1800 / 2000 = 0.9, which leaves 0.05 for each side; the lower limit
    // raises that to 0.08. The result tells whether the fractions had to change.
    EXPECT_TRUE(m.reserveCentre(2, 2000));
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.08);
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.08);

    MasterCenterLayout n(0.55);
    EXPECT_FALSE(n.reserveCentre(1, 2000));  // room 0.55 ≥ 0.45
    EXPECT_TRUE(n.reserveCentre(1, 2000, 1400));  // room 0.3: each side 0.15
    EXPECT_DOUBLE_EQ(n.leftFrac(), 0.15);
    EXPECT_DOUBLE_EQ(n.rightFrac(), 0.15);
    EXPECT_FALSE(n.reserveCentre(0, 2000));
    EXPECT_FALSE(n.reserveCentre(2, 0));
}

// What the centre keeps per centre window: the narrowest column, except on a medium tile whose side
// windows fill both stacks, where the sides leave the centre half the tile.
TEST(MasterCenterLayout, TheCentresMinimumOnAMediumTileWithBothStacksIsHalfTheTile) {
    MasterCenterLayout m(0.55);
    const Ids nine{a, b, c, d, e, f, g, h, i}, five{a, b, c, d, e};
    // Eight side windows fill both stacks here, so the centre's share is 1326 / 2 = 663. Five
    // windows leave four at the sides, which fit in one stack, and the usual 900 applies.
    EXPECT_DOUBLE_EQ(m.centreMinimumPerMaster(nine, 1326), 663);
    EXPECT_DOUBLE_EQ(m.centreMinimumPerMaster(five, 1326), 900) << "one stack";
    EXPECT_DOUBLE_EQ(m.centreMinimumPerMaster(nine, 2000), 900) << "a wide tile";
    EXPECT_DOUBLE_EQ(m.centreMinimumPerMaster(nine, 900), 900) << "a narrow tile";
    m.centre = {a, b};
    EXPECT_DOUBLE_EQ(m.centreMinimumPerMaster(nine, 1326), 331.5) << "shared by two centre windows";
    // Narrowing the centre from there widens both sides: the reserve leaves them alone.
    m.centre.clear();
    m.setLeftFrac(0.25);
    m.setRightFrac(0.25);
    // The sides leave exactly 0.5 and 663 / 1326 is also 0.5, so nothing moves. With the usual 900
    // points the need would be about 0.68 and both sides would be pulled in.
    EXPECT_FALSE(m.reserveCentre(1, 1326, m.centreMinimumPerMaster(nine, 1326)));
}

TEST(MasterCenterLayout, AccommodateWidensASideWithinItsCap) {
    MasterCenterLayout m(0.55);
    EXPECT_TRUE(m.accommodate(450, 2000, true));  // fits already
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.225);
    EXPECT_TRUE(m.accommodate(700, 2000, true));
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.35);
    // 800 / 2000 = 0.4 is refused although the right side's 0.35 would leave 0.9 − 0.35 = 0.55. A
    // side thus has a cap of its own here, tighter than the setter's 0.65, and a refusal leaves
    // the fraction as it was.
    EXPECT_FALSE(m.accommodate(800, 2000, false));
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.225);
    EXPECT_FALSE(m.accommodate(100, 0, true));

    MasterCenterLayout n(0.55);
    n.setRightFrac(0.6);
    EXPECT_FALSE(n.accommodate(650, 2000, false));  // 0.325 > 0.9 − 0.6
    // By order: with one side window the next one goes left.
    EXPECT_TRUE(n.accommodate(600, 2000, Ids{a, b}));
    EXPECT_DOUBLE_EQ(n.leftFrac(), 0.3);
}

TEST(MasterCenterLayout, DraggingSideBoundariesMovesTheFractions) {
    MasterCenterLayout m(0.55);
    m.arrange({a, b, c}, {0, 0, 2000, 1000}, Gaps::zero());  // both sides 0.25
    // A drag is turned into a fraction of the recorded tile width: 100 / 2000 = 0.05 on top of
    // 0.25. Each call builds on the last without arranging again, so the next one aims at 0.45 and
    // stops at 0.35.
    m.resize(1, 100);
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.3);
    m.resize(1, 300);
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.35);
    m.resize(2, 100);  // rightward shrinks the right side, but not below 500 points
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.25);
    m.resize(2, -50);
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.275);
    m.resize(99, 100);  // unrecorded
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.35);
}

TEST(MasterCenterLayout, DraggingASideBoundaryOfAMediumTileWithBothStacks) {
    MasterCenterLayout m(0.55);
    m.arrange({a, b, c, d, e, f, g, h, i}, {0, 0, 1200, 1000}, Gaps::zero());  // both sides 270 points
    // 30 / 1200 = 0.025 is added to 0.225. The next drag would pass 0.4, but the right side holds
    // 0.225 of the half the sides may share, so the left stops at 0.275.
    m.resize(1, 30);
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.25) << "no jump to 500 points";
    m.resize(1, 200);
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.275) << "the two sides leave the centre half the tile";
    m.resize(2, 60);
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.175);
}

TEST(MasterCenterLayout, SideDragAfterATileOfNoWidthIsIgnored) {
    MasterCenterLayout m(0.55);
    // Margins of 20 on each side exceed the 30-point width, so the recorded width is 0, not −10. A
    // drag divides by that width and must do nothing here.
    m.arrange({a, b, c}, {0, 0, 30, 1000}, {10, 20});
    EXPECT_EQ(m.lastTileW(), 0);
    m.resize(1, 50);
    m.resize(2, -50);
    EXPECT_DOUBLE_EQ(m.leftFrac(), 0.225);
    EXPECT_DOUBLE_EQ(m.rightFrac(), 0.225);
    // Windows of no height have no line between them to move either.
    m.arrange({a, b, c}, {0, 0, 500, 30}, {10, 20});
    m.resize(201, 50);
    EXPECT_TRUE(m.weights().empty());
}

TEST(MasterCenterLayout, DraggingALineShiftsWeightBetweenItsTwoWindows) {
    MasterCenterLayout m(0.55);
    m.leftCount = 2;
    m.rightCount = 0;
    const Arrangement arr = m.arrange({a, b, c}, {0, 0, 2000, 1000}, Gaps::zero());
    EXPECT_EQ(tags(arr), (std::vector<std::int64_t>{101, 1}));
    // The record holds the windows before and after the line, the length of the stack and the sum
    // of its weights, which together turn points into weight.
    EXPECT_EQ(m.splits().at(101), (MasterCenterLayout::SplitRecord{b, c, 1000, 2}));
    m.resize(101, -450);  // the upper one would drop to 0.16
    EXPECT_DOUBLE_EQ(m.weights().at(b), 0.35);
    // The lower window gets 2 − 0.16 = 1.84, while the upper one's 0.16 is raised to the weight
    // minimum of 0.35. The sum is then 2.19, so a drag that hits the minimum does not keep the
    // total.
    EXPECT_DOUBLE_EQ(m.weights().at(c), 1.84);

    MasterCenterLayout n(0.55);
    n.arrange({a, b, c}, {0, 0, 800, 1000}, Gaps::zero());
    // Narrow tile: all in the centre as rows a, c (left-dealt), b (right-dealt); tag 202 lies
    // between c and b and moves down.
    EXPECT_EQ(n.splits().at(202), (MasterCenterLayout::SplitRecord{c, b, 1000, 3}));
    // 100 of 1000 points at a total weight of 3 is 0.3, taken from b and given to c. The row a is
    // not part of this line and keeps its weight, so the total stays 3.
    n.resize(202, 100);
    EXPECT_DOUBLE_EQ(n.weights().at(c), 1.3);
    EXPECT_DOUBLE_EQ(n.weights().at(b), 0.7);
    const Arrangement after = n.arrange({a, b, c}, {0, 0, 800, 1000}, Gaps::zero());
    EXPECT_DOUBLE_EQ(after.frames.at(c).h, 1000 * 1.3 / 3);
}

TEST(MasterCenterLayout, ReplaceMovesEverythingKeptAboutAWindow) {
    MasterCenterLayout m(0.55);
    m.centre = {a};
    m.setWeight(a, 2);
    m.minWidths[a] = 1000;
    m.centreStackedBy = a;
    // The id is a key in several places, and each must move together; one left behind would still
    // refer to the old window.
    m.replace(a, b);
    EXPECT_EQ(m.centre, (std::set<WindowID>{b}));
    EXPECT_EQ(m.weights(), (std::map<WindowID, double>{{b, 2}}));
    EXPECT_EQ(m.minWidths, (std::map<WindowID, double>{{b, 1000}}));
    EXPECT_EQ(m.centreStackedBy, b);
    m.replace(c, d);  // nothing known about c
    EXPECT_EQ(m.centre, (std::set<WindowID>{b}));
    // Replacing a window by itself must not erase its entries, as moving and then removing the
    // same key would.
    m.replace(b, b);
    EXPECT_EQ(m.centreStackedBy, b);
}

// The window manager drags a rail on whichever layout drew it, through the common interface.
TEST(ResizableLayout, BothLayoutsTakeTheirRailTagsBack) {
    DwindleTree tree;
    tree.insert(1);
    tree.insert(2);
    MasterCenterLayout mc(0.55);
    const Arrangement fromTree = tree.arrange({0, 0, 2000, 1000}, Gaps::zero());
    const Arrangement fromCentre = mc.arrange({1, 2}, {0, 0, 2000, 1000}, Gaps::zero());
    // Both layouts are arranged before the drags, so each tag refers to a line that its own layout
    // has recorded.
    const std::pair<ResizableLayout*, std::int64_t> drags[] = {{&tree, fromTree.rails[0].tag},
                                                               {&mc, fromCentre.rails[0].tag}};
    for (const auto& [layout, tag] : drags) layout->resize(tag, -100);
    // The tree's line starts in the middle at 1000 and moves to 900. In the centre layout the
    // boundary starts at 1500, since the side was widened to 500, and moving it left to 1400
    // widens the right window to 600.
    EXPECT_EQ(tree.arrange({0, 0, 2000, 1000}, Gaps::zero()).frames.at(1), (Rect{0, 0, 900, 1000}));
    EXPECT_EQ(mc.arrange({1, 2}, {0, 0, 2000, 1000}, Gaps::zero()).frames.at(2), (Rect{1400, 0, 600, 1000}));
}

}  // namespace
}  // namespace vorn
