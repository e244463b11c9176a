// The board's scroll arithmetic: offsets that follow the selection, thumbs, wheel carry and steps.
#include <gtest/gtest.h>

#include "VornCore/bridge/ScrollClip.h"

namespace vorn {
namespace {

using namespace ScrollClip;

TEST(BridgeViewClip, OffsetsStayInRangeAndFollowTheKeptRow) {
    struct Case {
        int stored, shown, total;
        bool fromEnd;
        std::optional<int> keep;
        double since;
        int expected;
    };
    const Case cases[] = {
        {6, 4, 8, false, std::nullopt, 100, 4},   // 10 rows at offset 6 shrinking to 8
        {-3, 4, 8, false, std::nullopt, 100, 0},
        {9, 4, 10, false, std::nullopt, 100, 6},
        {0, 4, 10, false, 9, 100, 6},             // the kept row far down: as far as the end allows
        {0, 4, 10, false, 5, 100, 5},             // the kept row becomes the first shown
        {2, 4, 10, false, 4, 100, 2},             // already shown: unchanged
        {0, 4, 10, false, 9, 29.9, 0},            // the user scrolled lately: the offset stays
        {0, 4, 10, false, 9, 30, 6},
        {0, 4, 10, true, 9, 100, 0},              // end-anchored lists keep nothing in view
        {3, 5, 2, false, std::nullopt, 100, 0},   // fewer rows than room
    };
    for (const auto& c : cases)
        EXPECT_EQ(offset(c.stored, c.shown, c.total, c.fromEnd, c.keep, c.since), c.expected)
            << c.stored << "/" << c.shown << "/" << c.total << " keep " << c.keep.value_or(-1);
}

TEST(BridgeViewClip, ThumbsAreEndAnchoredForFeeds) {
    const Rect list{100, 50, 200, 88};  // 4 rows of 22
    EXPECT_EQ(thumb(list, 4, 4, 0, false), std::nullopt);
    EXPECT_EQ(thumb(Rect{0, 0, 10, 8}, 1, 4, 0, false), std::nullopt);
    const auto top = thumb(list, 4, 10, 0, false);
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, (Rect{302, 50, 3, 88 * 0.4}));
    const auto feedEnd = thumb(list, 4, 10, 0, true);
    ASSERT_TRUE(feedEnd);
    EXPECT_DOUBLE_EQ(feedEnd->maxY(), list.maxY());
    EXPECT_DOUBLE_EQ(thumb(list, 4, 10, 6, false)->maxY(), list.maxY());
    EXPECT_DOUBLE_EQ(thumb(Rect{0, 0, 10, 20}, 1, 100, 0, false)->h, 10);  // never shorter than 10
}

TEST(BoardInput, WheelCarryAcrossEventsAndLines) {
    // A slow trackpad: 5 points at a time over 22-point rows.
    double carry = 0;
    int rows = 0;
    for (int i = 0; i < 4; ++i) {
        auto w = wheel(5, true, 22, carry);
        rows += w.rows;
        carry = w.carry;
    }
    EXPECT_EQ(rows, 0);
    EXPECT_DOUBLE_EQ(carry, 20);
    auto w = wheel(5, true, 17, carry);  // the pointer moved to the feed: the same carry serves it
    EXPECT_EQ(w.rows, 1);
    EXPECT_DOUBLE_EQ(w.carry, 8);
    EXPECT_EQ(wheel(1, false, 34, 0).rows, 1);
    EXPECT_EQ(wheel(-1, false, 17, 0).rows, -1);
    EXPECT_EQ(wheel(-30, true, 22, 0).rows, -1);
    EXPECT_DOUBLE_EQ(wheel(-30, true, 22, 0).carry, -8);
}

TEST(BoardInput, StepsAndTheInnermostSection) {
    EXPECT_EQ(step(Section{0, {}, 22, false}, 1), 0);   // up at the top stays at 0
    EXPECT_EQ(step(Section{3, {}, 22, false}, 1), 2);
    EXPECT_EQ(step(Section{3, {}, 22, false}, -2), 5);
    EXPECT_EQ(step(Section{0, {}, 17, true}, 1), 1);    // up on a feed: older lines
    EXPECT_EQ(step(Section{1, {}, 17, true}, -1), 0);

    const std::map<std::string, Section> sections{
        {"outer", Section{0, Rect{0, 0, 400, 400}, 22, false}},
        {"inner", Section{0, Rect{10, 10, 100, 44}, 22, false}},
        {"gone", Section{0, Rect{}, 22, false}},
    };
    EXPECT_EQ(innermost(sections, {20, 20}), "inner");
    EXPECT_EQ(innermost(sections, {300, 300}), "outer");
    EXPECT_EQ(innermost(sections, {500, 10}), std::nullopt);
    EXPECT_EQ(innermost(sections, {400, 10}), std::nullopt);  // the right edge is outside
}

}  // namespace
}  // namespace vorn
