/*
 * Checks the geometry of the ambient panels as pure arithmetic: a width and height go in and
 * frames come out, with nothing drawn. The expected numbers are worked by hand for one face size,
 * so a changed proportion or rounding rule shows up as a shifted frame.
 */
#include <gtest/gtest.h>

#include "VornCore/console/AmbientLayout.h"

namespace vorn {
namespace {

TEST(AmbientPanelLayout, VoiceFacePads) {
    auto f = AmbientLayout::voiceFace(150, 400, false);
    // B = 47, X = 52; H' = 366.
    EXPECT_EQ(f.caption, (Rect{0, 14, 99, 14}));
    EXPECT_EQ(f.out, (Rect{52, 16, 30, 12}));
    EXPECT_EQ(f.voiceBox, (Rect{52, 34, 47, 172}));
    ASSERT_EQ(f.pads.size(), 11u);
    // The order matters, as the checks below pick pads by index.
    const char* legends[] = {"HAIL", "TV", "FIND", "BRDG", "W+", "W\u2212", "FLT", "CTR", "AUTO\nCRUISE", "NORMAL\nCRUISE", "PURSUIT"};
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(f.pads[i].legend, legends[i]);
    EXPECT_FALSE(f.pads[0].action);  // HAIL opens voice input
    EXPECT_EQ(*f.pads[5].action, "wsPrev");
    EXPECT_EQ(*f.pads[10].action, "toggleAlert");
    // P = 29 (0.19·150 = 28.5 rounds away from zero), Q = 19; left x = round(23/2) = 12.
    EXPECT_EQ(f.pads[0].frame, (Rect{12, 72, 29, 19}));
    // The right column mirrors the left: x is 109, so the pad ends at 138, 12 points from the
    // edge.
    EXPECT_EQ(f.pads[4].frame.x, 150 - 12 - 29);
    EXPECT_TRUE(f.pads[0].round);
    EXPECT_FALSE(f.pads[8].round);
    // Mode pads: M = min(37, 30) = 30, first at round(190.32) + 34 = 224.
    EXPECT_EQ(f.pads[8].frame, (Rect{52, 224, 47, 30}));
    EXPECT_EQ(f.pads[10].frame.y, 224 + 72);
    EXPECT_DOUBLE_EQ(f.wifiY, 224 + 108 + 6);
    EXPECT_FALSE(f.pads[10].lit);
    EXPECT_TRUE(AmbientLayout::voiceFace(150, 400, true).pads[10].lit);
}

TEST(AmbientPanelLayout, CoreBars) {
    struct Case {
        int cores;
        int count;
        double gap;
    };
    for (auto c : {Case{0, 1, 4}, Case{8, 8, 4}, Case{12, 12, 4}, Case{13, 13, 2}, Case{64, 64, 2}}) {
        auto b = AmbientLayout::coreBars(c.cores, 150, 400);
        EXPECT_EQ(b.count, c.count);
        EXPECT_DOUBLE_EQ(b.gap, c.gap);
        // Bars and gaps together always fill 144 points. Eight cores have seven gaps of 4, leaving
        // 116, or 14.5 a bar. Zero cores still give one bar.
        EXPECT_NEAR(b.width * b.count + b.gap * (b.count - 1), 144, 1e-9);
    }
    EXPECT_DOUBLE_EQ(AmbientLayout::coreBars(8, 150, 160).height, 20);  // a short face keeps 20 points
    EXPECT_DOUBLE_EQ(AmbientLayout::coreBars(8, 150, 400).height, 244);
}

}  // namespace
}  // namespace vorn
