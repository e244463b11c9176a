// Placement of new windows, swap partners, parking drift and the Dock's strip.
#include "VornCore/layout/DeskFit.h"
#include "VornCore/layout/Park.h"
#include "VornCore/layout/Placement.h"

#include <gtest/gtest.h>

using namespace vorn;

// With nothing to choose from, neither a focused window nor the tall preference may produce an id.
TEST(PlacementChooseTarget, EmptySlotsGiveNone) {
    EXPECT_EQ(Placement::chooseTarget({}, std::nullopt, std::nullopt, std::nullopt, false), std::nullopt);
    EXPECT_EQ(Placement::chooseTarget({}, 1u, 100.0, 100.0, true), std::nullopt);
}

TEST(PlacementChooseTarget, Choices) {
    // All slots share one origin, so only their sizes can decide. Three of them tie at an area of
    // 240000, which makes the lower-id rule visible.
    const FrameMap slots{
        {1, {0, 0, 800, 300}},    // wide, short: area 240000
        {2, {0, 0, 400, 400}},    // tall: area 160000
        {3, {0, 0, 300, 800}},    // tallest, area 240000
        {4, {0, 0, 600, 400}},    // area 240000, height 400
    };
    struct Case {
        const char* name;
        std::optional<WindowID> focused;
        std::optional<double> minW, minH;
        bool tall;
        std::optional<WindowID> expected;
    };
    // Minimums filter first and are dropped when no slot meets them. Focus then wins if that slot
    // is still a candidate, and otherwise the largest area. In the last row a width of 350 removes
    // slot 3; slots 2 and 4 tie at height 400, and 4 wins with 240000 against 160000.
    const Case cases[] = {
        {"largest area, ties to lower id", std::nullopt, std::nullopt, std::nullopt, false, 1},
        {"focused candidate wins", 2, std::nullopt, std::nullopt, false, 2},
        {"focused that misses the minimum falls back to the largest", 2, 500.0, std::nullopt, false, 1},
        {"focused window outside the slots", 9, std::nullopt, std::nullopt, false, 1},
        {"minimum width narrows the candidates", std::nullopt, 650.0, std::nullopt, false, 1},
        {"minimum height only", std::nullopt, std::nullopt, 500.0, false, 3},
        {"no slot meets the minimums: all slots", std::nullopt, 5000.0, 5000.0, false, 1},
        {"tall: greatest height", std::nullopt, std::nullopt, std::nullopt, true, 3},
        {"tall ignores focus", 1, std::nullopt, std::nullopt, true, 3},
        {"tall among candidates wide enough", std::nullopt, 350.0, std::nullopt, true, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Placement::chooseTarget(slots, c.focused, c.minW, c.minH, c.tall), c.expected) << c.name;
    }
}

TEST(PlacementChooseTarget, TallPrefersHigherOverWiderAndEqualHeightsGoToArea) {
    // The wider slot has the larger area, 300000 against 80000, and the lower id, yet height is
    // compared before either.
    EXPECT_EQ(Placement::chooseTarget({{1, {0, 0, 1000, 300}}, {2, {0, 0, 200, 400}}}, std::nullopt, std::nullopt,
                                      std::nullopt, true),
              2u);
    // At equal heights the area decides, 120000 against 80000, before the lower id gets a say.
    EXPECT_EQ(Placement::chooseTarget({{1, {0, 0, 200, 400}}, {2, {0, 0, 300, 400}}}, std::nullopt, std::nullopt,
                                      std::nullopt, true),
              2u);
}

TEST(PlacementSwapCandidate, Choices) {
    const Rect mySlot{0, 0, 400, 300};
    // Slot 1 belongs to the window that needs more room. Slots 2 and 3 are both 600 high and
    // differ in width, so the smaller area can be seen to win.
    const FrameMap slots{
        {1, mySlot},
        {2, {0, 0, 499, 600}},
        {3, {0, 0, 800, 600}},
        {4, {0, 0, 300, 300}},
    };
    struct Case {
        const char* name;
        double needW, needH;
        std::map<WindowID, Placement::MinSize> mins;
        std::optional<WindowID> expected;
    };
    // A swap has to work both ways: the other slot must meet the need, and the other window's
    // minimum must fit `mySlot`, each with one point of tolerance. Thus 499 passes for 500 and 600
    // for 601, while a partner needing 450 cannot enter a slot 400 wide and the looser slot 3 is
    // taken.
    const Case cases[] = {
        {"need 500 accepts 499 wide; the tighter of two", 500, 0, {}, 2},
        {"need beyond every slot", 900, 0, {}, std::nullopt},
        {"need of height only", 0, 601, {}, 2},
        {"partner that cannot fit my slot is skipped", 500, 0, {{2, {450, 100}}}, 3},
        {"partner fits my slot within a point", 500, 0, {{2, {401, 301}}}, 2},
        {"nothing needed: the smallest other slot", 0, 0, {}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Placement::swapCandidate(1, c.needW, c.needH, mySlot, slots, c.mins), c.expected) << c.name;
    }
}

TEST(PlacementSwapCandidate, NeverTheRefusingWindowAndTiesToLowerId) {
    // The window's own slot is the only one, and it would satisfy a need of zero, so the empty
    // result shows that it is excluded by id.
    EXPECT_EQ(Placement::swapCandidate(1, 0, 0, {}, {{1, {0, 0, 10, 10}}}, {}), std::nullopt);
    // Both slots have an area of 200, so the id decides. Neither window has an entry in the
    // minimums, and that does not rule it out even for an empty slot.
    EXPECT_EQ(Placement::swapCandidate(1, 0, 0, {}, {{7, {0, 0, 20, 10}}, {5, {0, 0, 10, 20}}}, {}), 5u);
}

TEST(PlacementNeedsCentre, MoreThanAPointWider) {
    // An unknown minimum asks for nothing, and a difference of exactly one point is still
    // accepted.
    EXPECT_FALSE(Placement::needsCentre(400, std::nullopt));
    EXPECT_FALSE(Placement::needsCentre(400, 401.0));
    EXPECT_TRUE(Placement::needsCentre(400, 401.5));
}

// Floats that fit no slot: centred at their size, each stepped down and right by a title bar's
// height until it hides no title bar of the floats already there, as far as the visible frame lets
// it.
TEST(PlacementCentredFloat, StepsOffTheFloatsAlreadyThere) {
    // The top edge is at 25, so centring a 654 by 300 float gives x = (1512 − 654) / 2 = 429 and y
    // = 25 + (900 − 300) / 2 = 325.
    const Rect visible{0, 25, 1512, 900};
    struct Case {
        const char* name;
        double w, h;
        std::vector<Rect> others;
        Rect expected;
    };
    // Each step adds 28 both ways and all floats are checked again, so the cascade works although
    // its floats are listed in reverse. The two axes stop separately: a height of 880 allows y up
    // to 925 − 880 = 45, while x still moves from 456 to 484. In the last row five steps lead from
    // 306, 155 to x = 446, with y held at 285; being 17 points right of the smaller float's edge
    // is enough. A float as large as the visible frame cannot move, and the search must still end.
    const Case cases[] = {
        {"alone: centred", 654, 300, {}, {429, 325, 654, 300}},
        {"another float elsewhere", 654, 300, {{100, 100, 654, 300}}, {429, 325, 654, 300}},
        {"one on its place", 654, 300, {{429, 325, 654, 300}}, {457, 353, 654, 300}},
        {"one within half a step", 654, 300, {{440, 312, 500, 200}}, {457, 353, 654, 300}},
        {"two in a cascade", 654, 300, {{457, 353, 654, 300}, {429, 325, 654, 300}}, {485, 381, 654, 300}},
        {"larger than the visible frame: its size, at the top left", 2000, 1200, {}, {0, 25, 1512, 900}},
        {"the visible frame stops the steps", 2000, 1200, {{0, 25, 1512, 900}}, {0, 25, 1512, 900}},
        {"the bottom edge stops one direction only", 600, 880, {{456, 45, 600, 880}}, {484, 45, 600, 880}},
        {"a narrower float's title bar under its middle", 654, 300, {{500, 340, 500, 200}}, {485, 381, 654, 300}},
        {"a wider float below: its title bar clear", 654, 300, {{300, 650, 900, 200}}, {429, 325, 654, 300}},
        {"a larger one over a smaller: down to the bottom edge, then off its place", 900, 640, {{429, 325, 654, 300}},
         {446, 285, 900, 640}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Placement::centredFloat(visible, c.w, c.h, c.others, 28), c.expected) << c.name;
}

TEST(Park, OnScreenFractionAndDrift) {
    const Rect visible{0, 0, 1000, 800};
    struct Case {
        Rect frame;
        double fraction;
        bool drifted;
    };
    // The fraction is the part of the frame's own area that is visible. A frame without width must
    // give 0, not a division by zero, and drift starts above a quarter, so exactly 0.25 still
    // counts as parked.
    const Case cases[] = {
        {{10, 10, 0, 100}, 0, false},       // no width
        {{10, 10, 100, 100}, 1, true},      // wholly inside
        {{950, 0, 100, 100}, 0.5, true},    // half on screen
        {{975, 0, 100, 100}, 0.25, false},  // exactly a quarter
        {{2000, 0, 100, 100}, 0, false},    // parked
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Park::onScreenFraction(c.frame, visible), c.fraction);
        EXPECT_EQ(Park::hasDrifted(c.frame, visible), c.drifted);
    }
}

TEST(DeskFit, DockSideRawValues) {
    // The round trip runs over all the enumerators, so a side added without a matching raw value
    // shows up here. Parsing is case-sensitive.
    for (auto side : allCases<DeskFit::DockSide>()) EXPECT_EQ(fromRaw<DeskFit::DockSide>(rawValue(side)), side);
    EXPECT_EQ(fromRaw<DeskFit::DockSide>("bottom"), DeskFit::DockSide::bottom);
    EXPECT_FALSE(fromRaw<DeskFit::DockSide>("Bottom").has_value());
    EXPECT_FALSE(fromRaw<DeskFit::DockSide>("top").has_value());
}

TEST(DeskFit, DockPassStrip) {
    using DeskFit::DockSide;
    const Rect screen{0, 0, 1440, 900};
    struct Case {
        const char* name;
        Rect visible;
        DockSide dock;
        bool autohide;
        double tile;
        std::optional<Rect> expected;
    };
    // Without auto-hide the strip is the margin between the visible and the screen edge, and 3
    // points are too few to count. With auto-hide it is at least the tile size plus 20, capped at
    // 80: 48 gives 68 and 100 gives 80, not 120. A margin that is already wider, such as 100, is
    // kept. The strip spans the full screen edge, including the area above the visible frame.
    const Case cases[] = {
        {"right dock, 70 margin", {0, 25, 1370, 875}, DockSide::right, false, 48, Rect{1370, 0, 70, 900}},
        {"auto-hiding, 4 margin, tile 48", {0, 25, 1436, 875}, DockSide::right, true, 48, Rect{1372, 0, 68, 900}},
        {"auto-hiding, tile 100 caps at 80", {4, 25, 1436, 875}, DockSide::left, true, 100, Rect{0, 0, 80, 900}},
        {"auto-hiding, tile 0 gives 20", {0, 25, 1440, 871}, DockSide::bottom, true, 0, Rect{0, 880, 1440, 20}},
        {"3 margin without auto-hide", {0, 25, 1437, 875}, DockSide::right, false, 48, std::nullopt},
        {"auto-hide with a wide margin keeps the margin", {0, 25, 1440, 775}, DockSide::bottom, true, 48,
         Rect{0, 800, 1440, 100}},
        {"no dock", {0, 25, 1440, 875}, DockSide::none, true, 48, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeskFit::dockPassStrip(screen, c.visible, c.dock, c.autohide, c.tile), c.expected) << c.name;
    }
}

TEST(DeskFit, ReservedVisible) {
    using DeskFit::DockSide;
    const Rect screen{0, 0, 1440, 900};
    const Rect rightVisible{0, 25, 1436, 875};
    // A margin of 4 points without auto-hide takes nothing further away from the visible area.
    EXPECT_EQ(DeskFit::reservedVisible(screen, rightVisible, DockSide::right, false, 48), rightVisible);
    EXPECT_EQ(DeskFit::reservedVisible(screen, rightVisible, DockSide::right, true, 48), (Rect{0, 25, 1372, 875}));
    EXPECT_EQ(DeskFit::reservedVisible(screen, {4, 25, 1436, 875}, DockSide::left, true, 48), (Rect{68, 25, 1372, 875}));
    // The strip for tile 48 is 68 high and starts at 900 − 68 = 832. Measured from the top at 25,
    // that leaves 807.
    EXPECT_EQ(DeskFit::reservedVisible(screen, {0, 25, 1440, 871}, DockSide::bottom, true, 48), (Rect{0, 25, 1440, 807}));
    EXPECT_EQ(DeskFit::reservedVisible(screen, rightVisible, DockSide::none, true, 48), rightVisible);
    // A visible area narrower than the strip collapses to no width instead of a negative one.
    EXPECT_EQ(DeskFit::reservedVisible(screen, {1400, 25, 36, 875}, DockSide::right, true, 48), (Rect{1400, 25, 0, 875}));
}

TEST(DeskFit, SlotFitGrades) {
    const Rect want{100, 100, 800, 600};
    // The origin may be off by 3 points and the size by 40. Size is judged first: the last call is
    // 400 points out of place, but its height misses by 41, so it is refused, not drifted.
    EXPECT_EQ(DeskFit::slotFit(103, 97, 840, 560, want), DeskFit::SlotFit::ok);
    EXPECT_EQ(DeskFit::slotFit(104, 100, 800, 600, want), DeskFit::SlotFit::drifted);
    EXPECT_EQ(DeskFit::slotFit(100, 100, 841, 600, want), DeskFit::SlotFit::refused);
    EXPECT_EQ(DeskFit::slotFit(500, 500, 800, 559, want), DeskFit::SlotFit::refused);
}

TEST(DeskFit, OverlayPanelSizes) {
    // Two shapes qualify: a narrow window of modest height, and a very low one even when it is
    // 1200 wide. A height of 400 is too much for the first, and a width of 600 at height 300 fits
    // neither.
    EXPECT_FALSE(DeskFit::isOverlayPanel(600, 300));
    EXPECT_TRUE(DeskFit::isOverlayPanel(450, 300));
    EXPECT_TRUE(DeskFit::isOverlayPanel(1200, 150));
    EXPECT_FALSE(DeskFit::isOverlayPanel(450, 400));
}
