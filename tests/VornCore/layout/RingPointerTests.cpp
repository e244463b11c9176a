#include <gtest/gtest.h>

#include "VornCore/layout/RingPointer.h"

namespace vorn {
namespace {

using RingPointer::Slot;

// Slot 0 (north) carries three children; the others fire plain actions; slot 4 is empty and slot 6
// cannot fire.
std::vector<Slot> ring() {
    std::vector<Slot> slots(8, Slot{true, true, 0});
    slots[0].children = 3;
    slots[4] = Slot{};
    slots[6].runs = false;
    return slots;
}

TEST(RingNavPointer, InnerCandidatesKeepToTheirDeadZonesAndLimit) {
    auto slots = ring();
    struct Case {
        double dx, dy;
        bool held;
        std::optional<int> slot;
    } cases[] = {
        {0, 25.9, true, std::nullopt}, {0, 26, true, 0},        {0, 300, true, 0},
        {0, 45.9, false, std::nullopt}, {0, 46, false, 0},      {0, 134, false, 0},
        {0, 134.1, false, std::nullopt}, {0, -80, false, std::nullopt},  // empty slot
        {-80, 0, false, std::nullopt},                                     // slot without action
        {80, 0, true, 2},
    };
    for (auto c : cases)
        EXPECT_EQ(RingPointer::innerCandidate(c.dx, c.dy, c.held, slots), c.slot) << c.dx << "," << c.dy << " held " << c.held;
}

// One unheld path through the latch: it closes at 126, holds down to 122, and children are only
// picked between 132 and 236.
TEST(RingNavPointer, TraceLatchesReleasesAndPicksChildrenOnTheBand) {
    auto slots = ring();
    RingPointer::State state;
    struct Step {
        double dx, dy;
        std::optional<int> parent, band, child;
        std::optional<int> latched;
    } path[] = {
        {0, 20, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {0, 100, 0, 0, std::nullopt, std::nullopt},
        {0, 126, 0, 0, std::nullopt, std::nullopt},   // not beyond 126 yet
        {0, 127, 0, 0, std::nullopt, 0},
        {0, 122, 0, 0, std::nullopt, 0},              // the gap keeps it
        {0, 121.9, 0, 0, std::nullopt, std::nullopt}, // released
        {0, 130, 0, 0, std::nullopt, 0},
        {0, 132, 0, 0, std::nullopt, 0},              // the band starts beyond 132
        {0, 150, 0, 0, 0, 0},
        {0, 236, 0, 0, 0, 0},
        {0, 236.5, 0, 0, std::nullopt, 0},
        {130, -80, 0, 0, 1, 0},                        // still latched: a child to the south-east
    };
    for (const auto& s : path) {
        auto inner = RingPointer::innerCandidate(s.dx, s.dy, false, slots);
        auto sel = RingPointer::point(state, s.dx, s.dy, inner, slots);
        EXPECT_EQ(sel.parent, s.parent) << s.dx << "," << s.dy;
        EXPECT_EQ(sel.bandParent, s.band) << s.dx << "," << s.dy;
        EXPECT_EQ(sel.outerSel, s.child) << s.dx << "," << s.dy;
        EXPECT_EQ(state.latched, s.latched) << s.dx << "," << s.dy;
    }
}

// Beyond 134 pt an unheld ring has no inner candidate, so the latch comes from the last slot pointed
// at within 128 pt; a plain slice never latches.
TEST(RingNavPointer, ALatchFromFarOutUsesTheLastInnerSlot) {
    auto slots = ring();
    RingPointer::State state;
    RingPointer::point(state, 0, 90, 0, slots);
    RingPointer::point(state, 0, 180, std::nullopt, slots);
    EXPECT_EQ(state.latched, 0);
    RingPointer::State plain;
    RingPointer::point(plain, 90, 0, 2, slots);
    RingPointer::point(plain, 180, 0, std::nullopt, slots);
    EXPECT_EQ(plain.latched, std::nullopt);
}

TEST(RingNavPointer, ClickZones) {
    auto slots = ring();
    using K = RingPointer::Click::Kind;
    RingPointer::State state;
    struct Case {
        double dx, dy;
        std::optional<int> band;
        K kind;
        int slot, child;
    } cases[] = {
        {0, 45.9, std::nullopt, K::close, 0, 0},
        {0, 46, std::nullopt, K::fireSlice, 0, 0},
        {0, -100, std::nullopt, K::nothing, 0, 0},   // empty slot
        {-100, 0, std::nullopt, K::nothing, 0, 0},   // no action
        {0, 160, std::nullopt, K::close, 0, 0},      // no band shown
        {0, 202, 0, K::fireChild, 0, 0},
        {0, 202.5, 0, K::close, 0, 0},
        {100, -130, 0, K::fireChild, 0, 1},
        {80, 0, std::nullopt, K::fireSlice, 2, 0},
    };
    for (auto c : cases) {
        auto got = RingPointer::click(state, c.dx, c.dy, c.band, slots);
        EXPECT_EQ(got.kind, c.kind) << c.dx << "," << c.dy;
        if (c.kind == K::fireSlice || c.kind == K::fireChild) {
            EXPECT_EQ(got.slot, c.slot) << c.dx << "," << c.dy;
        }
        if (c.kind == K::fireChild) {
            EXPECT_EQ(got.child, c.child) << c.dx << "," << c.dy;
        }
    }
}

}  // namespace
}  // namespace vorn
