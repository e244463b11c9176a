/*
 * These tests call VolumeHUD::show and check the lit segments, the label, the panel's place and
 * its timed fade. The HUD is reached through static functions and keeps one panel between shows,
 * so the fixture resets it around each test. Time moves through advance, and pointer moves go
 * through the simulated desk to choose the display. The second test also renders the panel and
 * compares a lit segment with a dim one.
 */
#include "Vorn/instruments/VolumeHUD.h"

#include <gtest/gtest.h>

#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/SkinDrawing.h"
#include "tests/Vorn/instruments/InstrumentsHome.h"

namespace vorn::test {
namespace {

struct VolumeHUDTest : InstrumentsHome {
    VolumeHUDTest() { VolumeHUD::resetForTesting(); }
    ~VolumeHUDTest() override {
        // This body runs before the base destructor, so the HUD is reset while the desk still
        // exists. Clearing the alert flag here also covers a test that an ASSERT ended early.
        VolumeHUD::resetForTesting();
        Theme::alertActive = false;
    }
    int litCount() const {
        int n = 0;
        // Dim means the text colour at 0.12 alpha in the palette of this moment, so the count
        // holds only if the segments were coloured under the same theme. A segment without a
        // colour counts as unlit.
        Color dim = toColor(Theme::palette().text).withAlpha(0.12);
        for (const auto& s : VolumeHUD::segments()) n += (s->backgroundColor && *s->backgroundColor != dim) ? 1 : 0;
        return n;
    }
    void mouseAt(CGPoint deskPoint) {
        desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, deskPoint, kCGMouseButtonLeft));
        // The event must be routed before the loop is drained, or the drain could run before the
        // move has arrived.
        desk->waitEventsRouted();
        loop.drain();
    }
};

TEST_F(VolumeHUDTest, SegmentsLabelsAndFade) {
    struct Case {
        float level;
        bool muted;
        std::optional<std::string> error;
        int lit;
        std::string label;
    };
    // The counts fit level × 16 rounded to nearest with halves up: 1/64 gives 0.25 and no segment,
    // 2/64 gives 0.5 and one, 63/64 gives 15.75 and all 16. Percentages round on their own, so
    // 1/64 (1.56 %) reads 2 % with nothing lit. Muting clears the segments; an error keeps them
    // and replaces the percentage.
    const Case cases[] = {
        {0.5f, false, std::nullopt, 8, "VOLUME \u00B7 50 %"},
        {1.0f / 64, false, std::nullopt, 0, "VOLUME \u00B7 2 %"},
        {2.0f / 64, false, std::nullopt, 1, "VOLUME \u00B7 3 %"},
        {63.0f / 64, false, std::nullopt, 16, "VOLUME \u00B7 98 %"},
        {0.7f, true, std::nullopt, 0, "VOLUME \u00B7 MUTED"},
        {0.5f, false, std::string("io proc refused"), 8, "VOLUME \u00B7 IO PROC REFUSED"},
    };
    for (const auto& c : cases) {
        VolumeHUD::show(c.level, c.muted, c.error);
        EXPECT_EQ(litCount(), c.lit) << c.label;
        EXPECT_EQ(VolumeHUD::label()->string, c.label);
    }
    auto panel = VolumeHUD::panel();
    ASSERT_TRUE(panel);
    // The 300-wide panel starting at 570 is centred on x = 720.
    EXPECT_EQ(panel->frame(), CGRect(570, 140, 300, 64));
    EXPECT_EQ(panel->level(), WindowLevel::status);
    EXPECT_TRUE(panel->ignoresMouseEvents());

    // Without an error: shown 1.2 s, then faded over 0.25 s.
    VolumeHUD::show(0.5f, false, std::nullopt);
    // The checks fall at 1.15 s, before the fade; at 1.30 s, inside it; and at 1.70 s, after its
    // end at 1.45 s.
    advance(1.15);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 1);
    advance(0.15);
    EXPECT_LT(panel->alphaValue(), 1);
    advance(0.4);
    EXPECT_FALSE(panel->isVisible());
    // With an error: 4 s. A show while fading starts again at full alpha.
    VolumeHUD::show(0.5f, false, std::string("io proc refused"));
    advance(3.9);
    EXPECT_TRUE(panel->isVisible());
    // Now at 4.1 s, inside the fade that runs from 4.0 to 4.25 s.
    advance(0.2);
    EXPECT_LT(panel->alphaValue(), 1);
    VolumeHUD::show(0.6f, false, std::nullopt);
    EXPECT_EQ(panel->alphaValue(), 1);
    // The new show had no error, so the short time applies again: 1.8 s is past 1.2 + 0.25.
    advance(1.8);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel.get(), VolumeHUD::panel().get());  // made once, reused
}

TEST_F(VolumeHUDTest, SecondDisplayRedAlertAndPicture) {
    desk->setDisplays({display(1, CGRect(0, 0, 1440, 900)), display(2, CGRect(1440, 0, 1920, 1080))});
    loop.drain();
    // The pointer goes to the second display first, since the panel is expected on the display
    // that holds it.
    mouseAt(CGPoint(1600, 300));
    VolumeHUD::show(0.5f, false, std::nullopt);
    std::optional<NSScreen> second;
    for (const auto& s : NSScreen::screens())
        if (s.frame.minX() == 1440) second = s;
    ASSERT_TRUE(second);
    // For x this is 1440 + 960 - 150 = 2250. The y is taken from the screen's own bottom edge,
    // because the two displays differ in height.
    EXPECT_EQ(VolumeHUD::panel()->frame(),
              CGRect(second->frame.midX() - 150, second->frame.minY() + 140, 300, 64));

    Theme::alertActive = true;
    // Shown again after the flag changes, so the colours checked belong to a show made under the
    // alert.
    VolumeHUD::show(0.5f, false, std::nullopt);
    const Palette& p = Theme::palette();
    auto content = VolumeHUD::panel()->contentView()->layer();
    EXPECT_EQ(*content->borderColor, toColor(p.alert));
    EXPECT_EQ(*VolumeHUD::segments()[0]->backgroundColor, toColor(Theme::accent(0)));
    EXPECT_EQ(toColor(Theme::accent(0)), toColor(p.alert));

    Theme::alertActive = false;
    // 33/64 × 16 is 8.25, so eight segments light: the first is surely lit and the last surely
    // dim.
    VolumeHUD::show(33.0f / 64, false, std::nullopt);
    Bitmap shot = VolumeHUD::panel()->render(2);
    ASSERT_TRUE(shot.writePNG(home / "volume-hud.png"));
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)shot.writePNG(std::string(keep) + "/volume-hud.png");
    // A lit segment (the first) and a dim one (the last) in the picture, at the segments' row.
    Color lit = shot.pixel(2 * 22, 2 * (64 - 20));
    // Points are doubled for the scale of 2, and 64 - 20 turns a height above the panel's bottom
    // into a row counted from the top.
    Color dim = shot.pixel(2 * 277, 2 * (64 - 20));
    Color accent = toColor(Theme::accent(0));
    EXPECT_NEAR(lit.red, accent.red, 0.05);
    EXPECT_NEAR(lit.green, accent.green, 0.05);
    // The dim colour is translucent and mixes with what lies behind it, so only a clear difference
    // is asked for, not an exact value.
    EXPECT_GT(std::abs(lit.red - dim.red) + std::abs(lit.green - dim.green) + std::abs(lit.blue - dim.blue), 0.1);
}

}  // namespace
}  // namespace vorn::test
