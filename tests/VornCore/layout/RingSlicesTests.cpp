// The action ring's rings, slot geometry and hold keys.
#include "VornCore/layout/RingSlices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vorn;
using Ring::ZireKey;

namespace {

// Keeps the rings' order and duplicates, so one comparison checks both which names were resolved
// and in what sequence.
std::vector<std::string> namesOf(const std::vector<Ring::Slices>& rings) {
    std::vector<std::string> out;
    for (const auto& r : rings) out.push_back(r.name);
    return out;
}

using Names = std::vector<std::string>;

// The offset at `degrees` clockwise from +dy, at `distance`.
std::pair<double, double> at(double degrees, double distance = 100) {
    // Sine goes to dx and cosine to dy, so 0 degrees gives (0, 100) and 90 gives (100, 0).
    // Negative degrees turn the other way, which the wrap-around checks below rely on.
    const double r = degrees * std::numbers::pi / 180.0;
    return {distance * std::sin(r), distance * std::cos(r)};
}

}  // namespace

TEST(RingResolve, BuiltInRingsByDefault) {
    // No list at all means the built-in rings. An empty list, tested below, means no rings.
    const auto rings = Ring::resolve(std::nullopt, {});
    // A fatal assertion, because the lines below index up to rings[2] and would read past the end
    // of a shorter result.
    ASSERT_EQ(namesOf(rings), (Names{"window", "agents", "desk"}));
    EXPECT_EQ(rings[0].slices.size(), 8u);
    EXPECT_EQ(rings[0].slices[0], "move_up");
    EXPECT_EQ(rings[0].slices[6], "move_left");
    EXPECT_TRUE(rings[1].slices.empty());
    EXPECT_EQ(rings[2].slices.size(), 8u);
    EXPECT_EQ(rings[2].slices[7], "bridge");
}

TEST(RingResolve, OrderAndOverrides) {
    // Covers a built-in ring with fewer than eight entries, a ring whose override is ignored, a
    // new ring, and one with ten entries.
    const std::map<std::string, std::vector<std::string>> overrides{
        {"desk", {"find", "quit", "grow"}},
        {"agents", {"find"}},
        {"mine", {"retile"}},
        {"long", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
    };
    // A name that is neither built in nor among the overrides is dropped, so a list of only
    // unknown names leaves nothing.
    EXPECT_TRUE(Ring::resolve(std::vector<std::string>{"nope", "other"}, overrides).empty());
    EXPECT_TRUE(Ring::resolve(std::vector<std::string>{}, overrides).empty());

    const auto rings =
        Ring::resolve(std::vector<std::string>{"desk", "nope", "agents", "mine", "long", "desk"}, overrides);
    // The result follows the requested order, skips "nope" and keeps the second "desk".
    ASSERT_EQ(namesOf(rings), (Names{"desk", "agents", "mine", "long", "desk"}));
    // An override replaces the built-in slices as a whole and is padded with empty strings to
    // eight, so none of the built-in actions shows through in slots 3 to 7.
    EXPECT_EQ(rings[0].slices, (Names{"find", "quit", "grow", "", "", "", "", ""}));
    // The agents ring stays empty even when an override names slices for it.
    EXPECT_TRUE(rings[1].slices.empty());
    EXPECT_EQ(rings[2].slices, (Names{"retile", "", "", "", "", "", "", ""}));
    // Ten entries are cut to the first eight, so "i" and "j" are lost.
    EXPECT_EQ(rings[3].slices, (Names{"a", "b", "c", "d", "e", "f", "g", "h"}));
    EXPECT_EQ(rings[4], rings[0]);
}

// Eight slots are 45 degrees wide and centred on the compass points, so slot 0 runs from -22.5 to
// 22.5 degrees. The angles 22 and 23 lie on either side of that edge.
TEST(RingSlot, CompassPointsAndBoundaries) {
    EXPECT_EQ(Ring::slot(0, 100, 8, 10), 0);
    EXPECT_EQ(Ring::slot(100, 0, 8, 10), 2);
    EXPECT_EQ(Ring::slot(0, -100, 8, 10), 4);
    EXPECT_EQ(Ring::slot(-100, 0, 8, 10), 6);
    auto [x22, y22] = at(22);
    EXPECT_EQ(Ring::slot(x22, y22, 8, 10), 0);
    auto [x23, y23] = at(23);
    EXPECT_EQ(Ring::slot(x23, y23, 8, 10), 1);
    auto [xm, ym] = at(-22);
    EXPECT_EQ(Ring::slot(xm, ym, 8, 10), 0);
    // An angle below zero has to wrap: -23 is 337 degrees, nearest to 315, which is slot 7. -22 is
    // 338, nearest to 360, which must come out as 0 and not 8.
    auto [xm23, ym23] = at(-23);
    EXPECT_EQ(Ring::slot(xm23, ym23, 8, 10), 7);
}

TEST(RingSlot, DeadZoneAndCount) {
    // The angle of (6, 8) is about 36.9 degrees, past the 22.5 edge, hence slot 1.
    EXPECT_EQ(Ring::slot(6, 8, 8, 10), 1);  // distance exactly 10 selects
    EXPECT_EQ(Ring::slot(0, 9.9, 8, 10), std::nullopt);
    EXPECT_EQ(Ring::slot(0, 100, 0, 10), std::nullopt);
    // NaN fails every ordered comparison, so a plain "closer than the dead zone" test would let it
    // through.
    EXPECT_EQ(Ring::slot(NAN, 100, 8, 10), std::nullopt);
}

// The outer ring is turned so that its slot 0 is centred on the parent's direction. Parent 3 of 8
// points at 135 degrees, and so does its outer slot 0, whatever the outer count.
TEST(RingOuterSlot, StartsInTheParentsDirection) {
    for (int parent = 0; parent < 8; ++parent) {
        auto [x, y] = at(parent * 45.0);
        EXPECT_EQ(Ring::outerSlot(x, y, parent, 5, 8), 0) << parent;
        EXPECT_DOUBLE_EQ(Ring::outerAngle(0, parent, 5, 8), parent * 45.0);
    }
    // The centre has no direction, and a count of zero on either ring leaves no slot to compute,
    // so all three give nothing.
    EXPECT_EQ(Ring::outerSlot(0, 0, 2, 5, 8), std::nullopt);
    EXPECT_EQ(Ring::outerSlot(0, 1, 2, 0, 8), std::nullopt);
    EXPECT_EQ(Ring::outerSlot(0, 1, 2, 4, 0), std::nullopt);
    // Parent 2 points along +dx (90°); with 4 outer slots the one at 180° (down) is slot 1.
    EXPECT_EQ(Ring::outerSlot(0, -100, 2, 4, 8), 1);
    // Straight up is 90 degrees behind parent 2. That wraps to 270, and 270 / 90 is slot 3.
    EXPECT_EQ(Ring::outerSlot(0, 100, 2, 4, 8), 3);
    // 90 + 3 * 90 is 360, which is reported as 0.
    EXPECT_DOUBLE_EQ(Ring::outerAngle(3, 2, 4, 8), 0);
    // Every outer angle maps back to its slot.
    for (int i = 0; i < 6; ++i) {
        // Parent 5 points at 225 degrees and six slots are 60 apart, so the angles run 225, 285,
        // 345, 45, 105, 165 and the round trip crosses zero.
        auto [x, y] = at(Ring::outerAngle(i, 5, 6, 8));
        EXPECT_EQ(Ring::outerSlot(x, y, 5, 6, 8), i);
    }
}

TEST(RingZireKey, LabelsCodesAndFamilies) {
    struct Case {
        ZireKey key;
        const char* raw;
        const char* label;
        std::set<std::uint16_t> codes;
        std::uint64_t families;
    };
    // The combined key's families are the union of control's 0x40000 and fn's 0x800000. Its codes
    // hold 62 and 63 from the single keys, and 59 besides. The off key has no codes and no bits.
    const Case cases[] = {
        {ZireKey::rightOption, "right_option", "right \u2325", {61}, 0x80000},
        {ZireKey::rightCommand, "right_command", "right \u2318", {54}, 0x100000},
        {ZireKey::rightControl, "right_control", "right \u2303", {62}, 0x40000},
        {ZireKey::fn, "fn", "fn \U0001F310", {63}, 0x800000},
        {ZireKey::ctrlFn, "ctrl_fn", "\u2303 fn", {59, 62, 63}, 0x840000},
        {ZireKey::off, "off", "off", {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rawValue(c.key), c.raw);
        EXPECT_EQ(Ring::label(c.key), c.label);
        EXPECT_EQ(Ring::keyCodes(c.key), c.codes);
        EXPECT_EQ(Ring::families(c.key), c.families);
    }
}

TEST(RingZireKey, AloneAndReleasing) {
    // 0x80000 is set for either option key; the low bit tells the right one (0x40) from the left
    // one (0x20).
    constexpr std::uint64_t rightOpt = 0x80000 | 0x40;
    constexpr std::uint64_t leftOpt = 0x80000 | 0x20;
    constexpr std::uint64_t shift = 0x20000;
    constexpr std::uint64_t capsLock = 0x10000;
    EXPECT_TRUE(Ring::alone(rightOpt, ZireKey::rightOption));
    // Caps lock is ignored, whereas shift on the next line spoils the match.
    EXPECT_TRUE(Ring::alone(rightOpt | capsLock, ZireKey::rightOption));
    EXPECT_FALSE(Ring::alone(rightOpt | shift, ZireKey::rightOption));
    EXPECT_FALSE(Ring::alone(leftOpt, ZireKey::rightOption));
    // With both option keys down the right-hand bit is present, but the left-hand one still rules
    // it out.
    EXPECT_FALSE(Ring::alone(rightOpt | leftOpt, ZireKey::rightOption));
    EXPECT_TRUE(Ring::alone(0x840000, ZireKey::ctrlFn));
    // Both families must be down for the combined key; fn by itself matches only the fn key.
    EXPECT_FALSE(Ring::alone(0x800000, ZireKey::ctrlFn));
    EXPECT_TRUE(Ring::alone(0x800000, ZireKey::fn));
    EXPECT_TRUE(Ring::alone(0x100000 | 0x10, ZireKey::rightCommand));
    EXPECT_FALSE(Ring::alone(0x100000 | 0x08, ZireKey::rightCommand));
    EXPECT_TRUE(Ring::alone(0x40000 | 0x2000, ZireKey::rightControl));
    EXPECT_FALSE(Ring::alone(0x40000 | 0x2000 | 0x01, ZireKey::rightControl));
    // Zero flags equal the off key's empty family mask, so a bare mask comparison would wrongly
    // accept this.
    EXPECT_FALSE(Ring::alone(0, ZireKey::off));

    EXPECT_TRUE(Ring::releasing(0, ZireKey::rightOption));
    EXPECT_FALSE(Ring::releasing(rightOpt, ZireKey::rightOption));
    // Shift pressed during a hold makes alone() false but is not a release, so the two functions
    // are not opposites.
    EXPECT_FALSE(Ring::releasing(rightOpt | shift, ZireKey::rightOption));
    EXPECT_TRUE(Ring::releasing(leftOpt, ZireKey::rightOption));  // the left-hand twin ends the hold
    EXPECT_TRUE(Ring::releasing(0, ZireKey::off));
    // For off, releasing means that no modifier is down. Caps lock does not count as one, shift
    // does.
    EXPECT_TRUE(Ring::releasing(capsLock, ZireKey::off));
    EXPECT_FALSE(Ring::releasing(shift, ZireKey::off));
}
