/*
 * Checks desk shapes, written as left | centre | right, from text to window placement. Specs are
 * parsed and printed in one canonical form, which the enumeration tests also use to compare lists
 * of shapes. Dealing then spreads prioritised keys over a shape's centre and sides. The last tests
 * pin the raw names of priorities and ring keys and the contents of the ambient app lists.
 */
#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/RingNames.h"

namespace vorn {
namespace {

using C = DeskShape::Centre;

TEST(DeskShapeSpec, ParsesAndPrintsCanonically) {
    // Sides run from 0 to 3. The centre is one to three separate 1s for columns, or a count joined
    // to r for rows, so "2", "11" and "3 r" fail. Empty fields between bars are dropped, which is
    // why "|1|1|1|" still has three parts. A row count too large for an integer is refused instead
    // of wrapping.
    const std::pair<const char*, std::optional<DeskShape>> cases[] = {
        {"2 | 1 1 | 2", DeskShape(2, C::columns(2), 2)},
        {"1 | 4r | 1", DeskShape(1, C::rows(4), 1)},
        {"0 | 12r | 0", DeskShape(0, C::rows(12), 0)},
        {"+3|1 1 1|3", DeskShape(3, C::columns(3), 3)},
        {"2|1  1|2", DeskShape(2, C::columns(2), 2)},
        {"|1|1|1|", DeskShape(1, C::columns(1), 1)},
        {"1 || 1 | 1", DeskShape(1, C::columns(1), 1)},
        {"\t0 |  1 | 0\t", DeskShape(0, C::columns(1), 0)},
        {"0 | +2r | 0", DeskShape(0, C::rows(2), 0)},
        {"4 | 1 | 0", std::nullopt},
        {"-1 | 1 | 0", std::nullopt},
        {"0 | 1 1 1 1 | 0", std::nullopt},
        {"0 | 2 | 0", std::nullopt},
        {"0 | 11 | 0", std::nullopt},
        {"0 | 0r | 0", std::nullopt},
        {"0 | r | 0", std::nullopt},
        {"0 | 3 r | 0", std::nullopt},
        {"0 | 99999999999999999999r | 0", std::nullopt},
        {"0 | | 0", std::nullopt},
        {"1 | 1", std::nullopt},
        {"1 | 1 | 1 | 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(DeskShape::fromSpec(text), expected) << text;
    }
    DeskShape s = *DeskShape::fromSpec("2|1  1|2");
    EXPECT_EQ(s.spec(), "2 | 1 1 | 2");
    EXPECT_EQ(s.description(), s.spec());
    EXPECT_EQ(s.count(), 6);
    EXPECT_TRUE(s.centreColumns());
    EXPECT_EQ(DeskShape(1, C::rows(4), 1).spec(), "1 | 4r | 1");
    EXPECT_EQ(DeskShape(0, C::columns(1), 0).spec(), "0 | 1 | 0");
    EXPECT_FALSE(DeskShape(1, C::rows(4), 1).centreColumns());
    // Equal shapes must also hash equally, or the repeated s would be kept twice.
    std::unordered_set<DeskShape> set{s, s, DeskShape(1, C::rows(4), 1)};
    EXPECT_EQ(set.size(), 2u);
    // The same count in rows and in columns must stay distinct.
    EXPECT_NE(C::rows(2), C::columns(2));
}

std::vector<std::string> specs(const std::vector<DeskShape>& shapes) {
    std::vector<std::string> out;
    for (const auto& s : shapes) out.push_back(s.spec());
    return out;
}

TEST(DeskShapeEnumerate, OffersShapesInOrder) {
    // Shapes come in order of how many places they have: 1, 2, 2, 3, 3, 4, 4. With two sides, each
    // takes 2560 × 0.225 = 576, leaving 1408 for the centre.
    EXPECT_EQ(specs(DeskShape::enumerate(1, 2560, 900, 0.225, 3, 2, 20)),
              (std::vector<std::string>{"0 | 1 | 0", "0 | 1 1 | 0", "0 | 2r | 0", "1 | 1 | 1", "0 | 3r | 0",
                                        "1 | 2r | 1", "0 | 4r | 0"}));
    EXPECT_TRUE(DeskShape::enumerate(0, 2560, 900, 0.225, 3, 2, 20).empty());
    // The last argument caps the list, and 0 yields an empty one.
    EXPECT_EQ(DeskShape::enumerate(1, 2560, 900, 0.225, 3, 2, 3).size(), 3u);
    EXPECT_TRUE(DeskShape::enumerate(1, 2560, 900, 0.225, 3, 2, 0).empty());
}

TEST(DeskShapeEnumerate, NarrowSidesWidenToFiveHundred) {
    // 1700 x 0.225 = 382.5, so the side width is 500.
    auto shapes = specs(DeskShape::enumerate(2, 1700, 900, 0.225, 1, 20, 100));
    // Searches the printed forms, so these checks do not depend on the order of the list.
    auto has = [&](const char* s) { return std::find(shapes.begin(), shapes.end(), s) != shapes.end(); };
    EXPECT_TRUE(has("0 | 1 | 1"));   // room 1200
    EXPECT_TRUE(has("0 | 2r | 0"));  // rows fit whatever the width
    EXPECT_FALSE(has("0 | 1 1 | 0"));  // 850 each
    EXPECT_FALSE(has("1 | 1 | 1"));    // room 700
    // Below 1500 the side keeps its share.
    auto narrow = specs(DeskShape::enumerate(2, 1400, 1000, 0.225, 1, 20, 100));
    EXPECT_NE(std::find(narrow.begin(), narrow.end(), "0 | 1 | 1"), narrow.end());  // room 1085
}

TEST(DeskShapeDeal, FillsCentreByPriorityAndSidesFromTheBackground) {
    std::map<char, Priority> p{{'a', Priority::focus},
                               {'b', Priority::normal},
                               {'c', Priority::ambient},
                               {'d', Priority::normal},
                               {'e', Priority::normal}};
    // Looking up with at() throws on a key that has no priority, so a stray key cannot pass
    // unnoticed.
    auto prio = [&](char k) { return p.at(k); };
    // The centre takes the highest priority, a. The rest are ordered from the background up,
    // ambient c first, with equals b, d and e in input order. They go right, then left; once b
    // fills the single left place, d and e both go right, so right holds three although the shape
    // says 2.
    auto dealt = DeskShape(1, C::columns(1), 2).deal(std::vector<char>{'a', 'b', 'c', 'd', 'e'}, prio);
    EXPECT_EQ(dealt.centre, std::vector<char>{'a'});
    EXPECT_EQ(dealt.sides, (std::vector<char>{'c', 'b', 'd', 'e'}));
    EXPECT_EQ(dealt.right, (std::vector<char>{'c', 'd', 'e'}));
    EXPECT_EQ(dealt.left, std::vector<char>{'b'});

    // Six rows have room for all three keys, so the sides stay empty even though the shape has
    // them. The centre is sorted by priority, not input order.
    auto big = DeskShape(1, C::rows(6), 1).deal(std::vector<char>{'c', 'b', 'a'}, prio);
    EXPECT_EQ(big.centre, (std::vector<char>{'a', 'b', 'c'}));
    EXPECT_TRUE(big.sides.empty() && big.left.empty() && big.right.empty());

    auto none = DeskShape(0, C::columns(1), 0).deal(std::vector<char>{}, prio);
    EXPECT_TRUE(none.centre.empty());
}

TEST(DeskShapePriority, RawValuesAndAmbientApps) {
    EXPECT_EQ(fromRaw<Priority>("ambient"), Priority::ambient);
    EXPECT_EQ(fromRaw<Priority>("Focus"), std::nullopt);
    EXPECT_EQ(rawValue(Priority::normal), "normal");
    // Exact sizes make this test fail when an entry is added or dropped, so a change to either
    // list must be matched here.
    EXPECT_EQ(AmbientApps::bundles().size(), 16u);
    EXPECT_EQ(AmbientApps::names().size(), 8u);
    EXPECT_TRUE(AmbientApps::bundles().count("us.zoom.xos"));
    EXPECT_TRUE(AmbientApps::names().count("VORN\u00b7TV"));
    EXPECT_FALSE(AmbientApps::names().count("mail"));
}

TEST(RingNames, ZireKeysRoundTrip) {
    // Checked before the loop, because an empty list would let the round trip pass without testing
    // anything.
    ASSERT_EQ(allCases<Ring::ZireKey>().size(), 6u);
    for (auto key : allCases<Ring::ZireKey>()) EXPECT_EQ(fromRaw<Ring::ZireKey>(rawValue(key)), key);
    EXPECT_EQ(rawValue(Ring::ZireKey::ctrlFn), "ctrl_fn");
    EXPECT_EQ(fromRaw<Ring::ZireKey>("Fn"), std::nullopt);
}

}  // namespace
}  // namespace vorn
