/*
 * Pins the numbers of a scrolling strip: where its pills and add button lie, when its edges fade
 * and how far the wheel moves it. Arrange, fade and wheel share one scroll limit, the content
 * width less the track width.
 */
#include <gtest/gtest.h>

#include "VornCore/agenttile/StripArrangement.h"

namespace vorn {
namespace {

using namespace StripArrangement;

TEST(SwitchStrip, ArrangementCutsClampsAndPlacesTheAddButton) {
    // View 400 wide: track 317. Pills of 90, 240 (cut) and 100.
    const StripArrangement::Result r = arrange({56, 400, 66}, 0, 0, 400, 26);
    EXPECT_EQ(r.trackW, 317);
    // Each pill is its text plus 34, at most 240, with gaps of 6: 56 + 34 = 90, so the second
    // starts at 96.
    EXPECT_EQ(r.rects, (std::vector<Rect>{{0, 0, 90, 26}, {96, 0, 240, 26}, {342, 0, 100, 26}}));
    EXPECT_EQ(r.contentW, 442);
    EXPECT_EQ(r.offset, 0);
    EXPECT_EQ(r.addRect, (Rect{325, 0, 31, 26}));  // never further than 8 after the track
    // The current pill is brought into view, then the offset clamped.
    EXPECT_EQ(arrange({56, 400, 66}, 2, 0, 400, 26).offset, 125);
    // Pill 2 ends at 442, so showing it needs 442 - 317 = 125, which is also the limit; pill 0
    // pulls 300 back to 0.
    EXPECT_EQ(arrange({56, 400, 66}, 0, 300, 400, 26).offset, 0);
    EXPECT_EQ(arrange({56, 400, 66}, 9, 300, 400, 26).offset, 125);  // out of range: only clamped
    const StripArrangement::Result none = arrange({}, 0, 50, 400, 26);
    EXPECT_EQ(none.addRect.x, 0);
    EXPECT_EQ(none.offset, 0);
    // The pill takes 10 + 34 = 44, and the gap of 6 puts the button at 50, short of the cap at
    // 325.
    EXPECT_EQ(arrange({10}, 0, 0, 400, 26).addRect.x, 50);
}

TEST(SwitchStrip, FadeOnlyPastSixtyPointsAndOnePointOfOverflow) {
    EXPECT_FALSE(fade(60, 500, 0));
    EXPECT_FALSE(fade(300, 301, 0));
    const auto start = fade(300, 302, 0);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->left, 1);
    EXPECT_EQ(start->right, 0);
    const auto scrolled = fade(300, 500, 1.5);
    EXPECT_EQ(scrolled->left, 0);
    EXPECT_EQ(scrolled->right, 0);
    // The limit is 500 - 300 = 200, and half a point short of it already counts as the end.
    EXPECT_EQ(fade(300, 500, 199.5)->right, 1);
}

TEST(SwitchStrip, WheelAndLabels) {
    EXPECT_FALSE(wheel(0, 300, 300, 0, -10));
    EXPECT_EQ(wheel(0, 300, 500, 0, -10), 10);
    // The larger axis decides: -30 across moves the strip by 30, where a sum with the 10 down
    // would give 20.
    EXPECT_EQ(wheel(0, 300, 500, -30, 10), 30);
    EXPECT_EQ(wheel(190, 300, 500, 0, -30), 200);
    EXPECT_EQ(label("claude", "waiting", true), "↑ claude · BLOCKED");
    EXPECT_EQ(label("claude", "idle", false), "claude");
}

}  // namespace
}  // namespace vorn
