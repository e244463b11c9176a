#include <gtest/gtest.h>

#include "VornCore/console/CassetteLayout.h"

namespace vorn {
namespace {

TEST(CassetteConsoleLayout, ApplicationNameWidthIsClamped) {
    EXPECT_DOUBLE_EQ(CassetteLayout::appWidth(274, 600), 120);
    EXPECT_DOUBLE_EQ(CassetteLayout::appWidth(274, 1274), 300);
    EXPECT_DOUBLE_EQ(CassetteLayout::appWidth(274, 3000), 360);
}

TEST(CassetteConsoleLayout, ReadoutsRightToLeftClosingUpOverSwitchedOffOnes) {
    auto all = CassetteLayout::readouts(1470, 25, {});
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0].key, "time");
    EXPECT_EQ(all[0].frame, (Rect{1420, 30, 50, 16}));
    EXPECT_FALSE(all[0].hit);
    EXPECT_EQ(all[1].frame, (Rect{1310, 32, 96, 16}));
    EXPECT_EQ(*all[1].hit, (Rect{1304, 25, 108, 30}));
    EXPECT_EQ(all[2].frame.x, 1310 - 14 - 72);

    auto some = CassetteLayout::readouts(1470, 25, {"mem", "date"});
    EXPECT_FALSE(some[1].shown);
    EXPECT_EQ(some[1].frame, Rect{});
    EXPECT_EQ(*some[1].hit, Rect{});
    EXPECT_EQ(some[2].frame.x, 1420 - 14 - 72);  // cpu takes mem's place

    std::set<std::string> every{"time", "mem", "cpu", "temp", "ssd", "wf", "weather", "ai"};
    for (const auto& r : CassetteLayout::readouts(1470, 25, every)) EXPECT_FALSE(r.shown) << r.key;
}

TEST(CassetteConsoleLayout, StripCells) {
    struct Case {
        int index, current;
        std::optional<int> drag;
        bool lit, underline, dot, border;
    };
    std::set<int> occupied{1, 3};
    const Case cases[] = {
        {0, 0, std::nullopt, true, true, false, false},  // current, not occupied: lit, no dot
        {1, 0, std::nullopt, false, false, true, false},  // occupied
        {2, 0, std::nullopt, false, false, false, false},
        {0, 0, 0, true, true, false, true},   // current and drag target
        {3, 0, 3, true, false, true, true},   // occupied drag target: lit digit, dot and border
    };
    for (const auto& c : cases) {
        auto cell = CassetteLayout::cell(c.index, c.current, occupied, c.drag);
        EXPECT_EQ(cell.lit, c.lit) << c.index;
        EXPECT_EQ(cell.underline, c.underline) << c.index;
        EXPECT_EQ(cell.dot, c.dot) << c.index;
        EXPECT_EQ(cell.border, c.border) << c.index;
    }
}

TEST(CassetteConsoleLayout, RowsAndTheFloatingSeparator) {
    // Only floating windows: the separator first (top + 43), rows from top + 50.
    auto floating = CassetteLayout::rows({true, true}, 25, 900);
    ASSERT_TRUE(floating.separator);
    EXPECT_DOUBLE_EQ(*floating.separator, 25 + 43);
    ASSERT_EQ(floating.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(floating.rows[0].second, 25 + 50);
    EXPECT_DOUBLE_EQ(floating.rows[1].second, 25 + 96);

    // Tiled first, in order, then floating.
    auto mixed = CassetteLayout::rows({true, false, false}, 25, 900);
    ASSERT_EQ(mixed.rows.size(), 3u);
    EXPECT_EQ(mixed.rows[0].first, 1u);
    EXPECT_EQ(mixed.rows[1].first, 2u);
    EXPECT_EQ(mixed.rows[2].first, 0u);

    // No room for separator plus one row: the floating group is left out.
    auto tight = CassetteLayout::rows({false, true}, 0, 40 + 42 + 4 + 10 + 41);
    EXPECT_EQ(tight.rows.size(), 1u);
    EXPECT_FALSE(tight.separator);
    // A row crossing the limit is not drawn.
    auto none = CassetteLayout::rows({false}, 0, 81);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_DOUBLE_EQ(none.end, 40);
}

}  // namespace
}  // namespace vorn
