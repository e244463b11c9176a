/*
 * Covers the rules that lay out the rail and label its rows: tags and type sizes, the block at the
 * seam, the sharing of the column below it, the nav pads and the viewscreen slot. They are pure
 * functions of positions and flags. Most cases sit one point either side of a limit, because there
 * a panel appears, vanishes or changes form.
 */
#include <gtest/gtest.h>

#include "VornCore/console/RailRules.h"

namespace vorn {
namespace {

TEST(ConsoleRailRules, TagsAndNameSizes) {
    using F = RailRules::RowFlags;
    EXPECT_EQ(RailRules::rowTag(F{}, 0), "00");
    EXPECT_EQ(RailRules::rowTag(F{}, 10), "10");
    // Flags are added one at a time, and each later one wins over those before it.
    EXPECT_EQ(RailRules::rowTag(F{true, false, false, false}, 0), "FLOAT");
    EXPECT_EQ(RailRules::rowTag(F{true, true, false, false}, 0), "EXEMPT");
    EXPECT_EQ(RailRules::rowTag(F{true, true, true, false}, 0), "FULLSCREEN");
    EXPECT_EQ(RailRules::rowTag(F{true, true, true, true}, 3), "TRADE \u00B7  \u21E7-CLICK B");
    struct Case {
        std::string name;
        double size;
    };
    // Up to 8 characters give 15, 9 to 12 give 12.5, and 13 give 10.5. The accented name has 7
    // visible characters but 9 code points and 13 bytes, so counting either of those would pick a
    // smaller size.
    const Case cases[] = {{"Terminal", 15}, {"Terminals", 12.5}, {"TwelveLetter", 12.5}, {"Thirteen char", 10.5},
                          {"Caf\u00E9\u0301s\u00E9\u0301s", 15} /* combining marks are one character */, {"", 15}};
    for (const auto& c : cases) EXPECT_EQ(RailRules::nameSize(c.name), c.size) << c.name;
    EXPECT_EQ(RailRules::activeCount(0), "00 ACTIVE");
    EXPECT_EQ(RailRules::activeCount(3), "03 ACTIVE");
}

TEST(ConsoleRailRules, SeamBlockAndSectionLabel) {
    EXPECT_EQ(RailRules::seamBlock(100, 188, true), RailRules::SeamBlock::elbowPair);  // 100 + 26 + 30 + 26 + 6
    EXPECT_EQ(RailRules::seamBlock(100, 187, true), RailRules::SeamBlock::compact);
    EXPECT_EQ(RailRules::seamBlock(100, 169, false), RailRules::SeamBlock::elbowPair);
    EXPECT_EQ(RailRules::seamBlock(100, 134, true), RailRules::SeamBlock::compact);
    EXPECT_EQ(RailRules::seamBlock(100, 133, true), RailRules::SeamBlock::none);
    // The label tests the room under the lower block; the pads the room after the 6-point margin.
    EXPECT_EQ(RailRules::sectionLabel(1000, 644), "NAV");
    EXPECT_EQ(RailRules::sectionLabel(1000, 645), "SENSORS");
    // The column starts 32 lower, after the block of 26 and the margin of 6. That leaves 324
    // points, short of the 330 the pads need.
    auto column = RailRules::shareColumn(644 + 32, 1000, 0, 146, true);
    EXPECT_FALSE(column.nav) << "NAV can show while the pads are absent";
}

TEST(ConsoleRailRules, ColumnSharing) {
    struct Case {
        double F;
        bool pair;
        bool nav;
        double ambient;
        double dataHeight;
    };
    // Pads take 152 and appear only if 178 remain for the ambient panel: 330 - 152 = 178, while at
    // 329 the panel takes everything. The panel stops at 400, and what is left goes to the data
    // panel less 16: 628 - 152 - 400 - 16 = 60. With nothing left over the data height is -16, not
    // 0.
    const Case cases[] = {
        {330, true, true, 178, -16}, {329, true, false, 329, -16}, {552, true, true, 400, -16},
        {628, true, true, 400, 60},  {628, false, true, 400, 60},  {0, false, false, 0, -16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.F);
        auto col = RailRules::shareColumn(200, 200 + c.F, 0, 146, c.pair);
        EXPECT_EQ(col.nav.has_value(), c.nav);
        EXPECT_DOUBLE_EQ(col.ambient.h, c.ambient);
        EXPECT_DOUBLE_EQ(col.ambient.y, 200 + c.F - c.ambient);
        EXPECT_DOUBLE_EQ(col.data.h, c.dataHeight);
        if (c.nav) {
            EXPECT_DOUBLE_EQ(col.nav->y, c.pair ? 200 : col.ambient.y - 152) << "pads under the pair, else over the ambient panel";
        }
    }
    // The top lies below the bottom here, giving a free space of -100.
    auto negative = RailRules::shareColumn(300, 200, 0, 146, false);
    EXPECT_DOUBLE_EQ(negative.ambient.h, 0) << "a negative free space counts as none";
}

TEST(NavPadsGeometry, ArrowsCentreAndViewscreen) {
    Rect area{0, 400, 146, 152};
    auto pads = RailRules::navPads(area);
    ASSERT_EQ(pads.size(), 5u);
    Point c = RailRules::navCentre(area);
    // The centre lies 2 points below the middle of the area, which is at 400 + 76 = 476.
    EXPECT_EQ(c, (Point{73, 478}));
    // Up: tip 38 above the centre, base 16 above, 22 wide; click area grown by 6, glow by 2.
    EXPECT_EQ(pads[0].dir, 0);
    EXPECT_EQ(pads[0].triangle[0], (Point{73, 440}));
    // The triangle spans x 62 to 84 and y 440 to 462; 6 more on each side gives 34 × 34 from (56,
    // 434).
    EXPECT_EQ(pads[0].rect, (Rect{56, 434, 34, 34}));
    EXPECT_EQ(pads[0].glow, (Rect{60, 438, 26, 26}));
    EXPECT_EQ(pads[3].dir, 3);
    EXPECT_EQ(pads[3].triangle[0], (Point{111, 478}));
    EXPECT_EQ(pads[4].dir, 4);
    EXPECT_EQ(pads[4].rect, (Rect{59, 464, 28, 28}));
    EXPECT_EQ(pads[4].glow, (Rect{60, 465, 26, 26}));

    // The slot needs 160 points after 60 and 240 are set aside, so 159 gives none.
    EXPECT_FALSE(RailRules::viewscreenSlot(150, 150 + 60 + 240 + 159, 982));
    auto narrow = RailRules::viewscreenSlot(150, 150 + 60 + 240 + 160, 982);
    ASSERT_TRUE(narrow);
    EXPECT_DOUBLE_EQ(narrow->w, 160);
    auto wide = RailRules::viewscreenSlot(150, 3000, 982);
    ASSERT_TRUE(wide);
    EXPECT_DOUBLE_EQ(wide->w, 420);
    // The slot is centred between the left limit and a point 60 short of the right one, so the
    // growth up to the cap of 420 keeps it in the middle.
    EXPECT_DOUBLE_EQ(wide->midX(), (150 + 3000 - 60) / 2.0);
    EXPECT_DOUBLE_EQ(wide->y, 970);
}

}  // namespace
}  // namespace vorn
