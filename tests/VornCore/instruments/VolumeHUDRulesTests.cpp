/*
 * Checks what a volume panel shows and where its parts sit: lit segments and label text from
 * level, mute and error, then the panel, segment and label rectangles. Segment and label positions
 * are relative to the panel, while the panel itself is placed in screen coordinates.
 */
#include <gtest/gtest.h>

#include "VornCore/instruments/VolumeHUDRules.h"

namespace vorn {
namespace {

namespace HUD = VolumeHUDRules;

TEST(VolumeHUDRules, SegmentsAndLabels) {
    struct Case {
        float level;
        bool muted;
        std::optional<std::string> error;
        int lit;
        std::string label;
    };
    // Lit segments are level × 16, rounded: 2/64 gives 0.5 and lights one, 1/64 gives 0.25 and
    // lights none. An error replaces the percentage in capitals but leaves the segments lit.
    const Case cases[] = {
        {0.5f, false, std::nullopt, 8, "VOLUME \u00B7 50 %"},
        {1.0f / 64, false, std::nullopt, 0, "VOLUME \u00B7 2 %"},
        {2.0f / 64, false, std::nullopt, 1, "VOLUME \u00B7 3 %"},
        {63.0f / 64, false, std::nullopt, 16, "VOLUME \u00B7 98 %"},
        {33.0f / 64, false, std::nullopt, 8, "VOLUME \u00B7 52 %"},
        {0.8f, true, std::nullopt, 0, "VOLUME \u00B7 MUTED"},
        {0.5f, false, std::string("io proc refused"), 8, "VOLUME \u00B7 IO PROC REFUSED"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HUD::lit(c.level, c.muted), c.lit) << c.label;
        EXPECT_EQ(HUD::label(c.level, c.muted, c.error), c.label);
    }
    EXPECT_EQ(HUD::hideAfter(false), 1.2);
    EXPECT_EQ(HUD::hideAfter(true), 4.0);
}

TEST(VolumeHUDRules, Geometry) {
    Rect p = HUD::panelFrame(Rect{1440, -200, 1920, 1080});
    EXPECT_EQ(p.x, 1440 + 960 - 150);
    EXPECT_EQ(p.y, -200 + 140);
    EXPECT_EQ(p.w, 300);
    EXPECT_EQ(p.h, 64);
    Rect first = HUD::segment(0), last = HUD::segment(15);
    // Sixteen segments and fifteen 3-point gaps fill 300 − 32 = 268 points: (268 − 45) / 16 =
    // 13.9375.
    EXPECT_DOUBLE_EQ(first.w, 13.9375);
    EXPECT_EQ(first.x, 16);
    EXPECT_EQ(first.y, 12);
    EXPECT_EQ(first.h, 16);
    EXPECT_DOUBLE_EQ(last.x + last.w, 300 - 16);  // the last segment ends 16 points from the edge
    Rect label = HUD::labelFrame();
    EXPECT_EQ(label.y, 36);
    EXPECT_EQ(label.w, 268);
}

}  // namespace
}  // namespace vorn
