/*
 * These tests set a StatusMeter's state, run value and finished flag, then read back the bar
 * widths, colours and named animations. The fixture lays out one 16 by 60 meter, which the tests
 * share as their subject, and its helpers turn the bars into plain values. Checks made right after
 * a set see the immediate result, while advance moves the clock when a flash has to play out. The
 * last test also draws the meter in a window and samples a pixel.
 */
#include "Vorn/instruments/StatusMeter.h"

#include <gtest/gtest.h>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/LayerDump.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/SkinDrawing.h"
#include "tests/Vorn/instruments/InstrumentsHome.h"

namespace vorn::test {
namespace {

struct StatusMeterTest : InstrumentsHome {
    // The height of 60 gives nine bars with bar 4 in the centre; the fractions in the tests are
    // taken of a full width of 12.
    std::shared_ptr<StatusMeter> meter = std::make_shared<StatusMeter>(CGRect(0, 0, 16, 60));
    // Meters are laid out before a state is set or their bars are read.
    StatusMeterTest() { meter->layout(); }
    std::vector<double> widths() const {
        std::vector<double> w;
        for (const auto& b : meter->bars()) w.push_back(b->bounds.width());
        return w;
    }
    // Indexes without a bounds check, so the meter must have more than i bars.
    bool waving(size_t i) const { return meter->bars()[i]->animation("wave") != nullptr; }
};

TEST_F(StatusMeterTest, WorkingReachGrowsWithTheRun) {
    ASSERT_EQ(meter->bars().size(), 9u);
    const double full = 12;
    // At run 0 the span is 2, so bars 4 - 2 = 2 to 4 + 2 = 6 wave at 0.35 × 12 = 4.2 and the outer
    // four rest at 3.
    meter->set("working", 0, false);
    EXPECT_EQ(meter->span(), 2);
    for (size_t i = 0; i < 9; ++i) {
        bool inside = i >= 2 && i <= 6;
        EXPECT_DOUBLE_EQ(widths()[i], inside ? 0.35 * full : 3) << i;
        EXPECT_EQ(waving(i), inside) << i;
    }
    EXPECT_EQ(meter->bars()[4]->position, CGPoint(8, 30));
    // A longer run reaches further without restarting the waves that run.
    auto centreWave = meter->bars()[4]->animation("wave");
    meter->set("working", 13, false);
    EXPECT_EQ(meter->span(), 3);
    EXPECT_EQ(meter->bars()[4]->animation("wave"), centreWave);
    EXPECT_TRUE(waving(1));
    meter->set("working", 20, false);
    EXPECT_EQ(meter->span(), 4);
    for (size_t i = 0; i < 9; ++i) EXPECT_TRUE(waving(i));
    // A new state restarts every wave.
    meter->set("shell", 0, false);
    // The detour through another state matters: working set again with an unchanged span would
    // have left the old waves in place.
    meter->set("working", 20, false);
    EXPECT_NE(meter->bars()[4]->animation("wave"), centreWave);
}

TEST_F(StatusMeterTest, StatesColoursAndStillPatterns) {
    meter->set("waiting", 0, false);
    // The waiting shape tapers from 10.2 in the centre to 4.8 at the end, and the breathing sits
    // on the meter's own layer, not on the bars.
    EXPECT_DOUBLE_EQ(widths()[4], 0.85 * 12);
    EXPECT_DOUBLE_EQ(widths()[0], 0.40 * 12);
    EXPECT_TRUE(meter->layer()->animation("breathe"));
    EXPECT_EQ(*meter->bars()[4]->backgroundColor, StatusMeter::blocked().blendedOr(0.25, Color::white()));
    meter->set("exited", 0, false);
    EXPECT_FALSE(meter->layer()->animation("breathe"));
    for (double w : widths()) EXPECT_DOUBLE_EQ(w, 0.55 * 12);
    for (size_t i = 0; i < 9; ++i) EXPECT_FALSE(waving(i));
    meter->set("idle", 0, false);
    // Exact comparison works here because 3 and 6 have exact binary values, unlike 0.55 × 12
    // above.
    EXPECT_EQ(widths(), (std::vector<double>{3, 3, 3, 6, 6, 6, 3, 3, 3}));
    meter->set("shell", 0, false);
    // Shell has the same lower edge as working at run 0: bar 2 moves, bar 1 does not.
    EXPECT_TRUE(waving(2));
    EXPECT_FALSE(waving(1));
}

TEST_F(StatusMeterTest, FlashAndStatesDuringIt) {
    meter->set("working", 5, false);
    auto dumpBefore = dumpLayerTreeText(*meter->layer(), currentMediaTime());
    meter->set("working", 5, false);  // the same state and span change nothing
    EXPECT_EQ(dumpLayerTreeText(*meter->layer(), currentMediaTime()), dumpBefore);
    meter->set("working", 5, true);  // but finished still flashes
    EXPECT_EQ(widths(), std::vector<double>(9, 3));
    EXPECT_TRUE(meter->bars()[0]->animation("flash"));
    // Begin times are absolute. Bar 0 starts after 0.25 s and bar 4 after 0.85 s, which is 0.15 s
    // a bar if the steps are even.
    EXPECT_NEAR(meter->bars()[0]->animation("flash")->beginTime, currentMediaTime() + 0.25, 1e-9);
    EXPECT_NEAR(meter->bars()[4]->animation("flash")->beginTime, currentMediaTime() + 0.85, 1e-9);
    // A state set during the flash shows only when it ends.
    meter->set("exited", 0, false);
    EXPECT_EQ(widths(), std::vector<double>(9, 3));
    // The two advances bracket the end of the flash: still green-width at 1.5 s, showing the
    // stored state at 1.7 s.
    advance(1.5);
    EXPECT_EQ(widths(), std::vector<double>(9, 3));
    advance(0.2);
    EXPECT_DOUBLE_EQ(widths()[0], 0.55 * 12);
}

TEST_F(StatusMeterTest, ReduceMotionSmallMetersAndPicture) {
    desk->setReduceMotion(true);
    // A run of 20 would set all nine bars waving if motion were allowed.
    meter->set("working", 20, false);
    for (size_t i = 0; i < 9; ++i) EXPECT_FALSE(waving(i));
    meter->set("waiting", 0, false);
    EXPECT_FALSE(meter->layer()->animation("breathe"));
    meter->set("waiting", 0, true);
    EXPECT_FALSE(meter->bars()[0]->animation("flash"));  // still shows green 3-point bars
    EXPECT_EQ(widths(), std::vector<double>(9, 3));
    // Put back before the picture, which is taken with motion allowed.
    desk->setReduceMotion(false);

    auto tiny = std::make_shared<StatusMeter>(CGRect(0, 0, 16, 3.5));
    tiny->layout();
    EXPECT_TRUE(tiny->bars().empty());
    tiny->set("working", 5, true);  // nothing to show, nothing fails
    auto one = std::make_shared<StatusMeter>(CGRect(0, 0, 16, 8));
    one->layout();
    ASSERT_EQ(one->bars().size(), 1u);
    one->set("working", 0, false);
    // A lone bar counts as the centre one, so it gets the inside width of 4.2.
    EXPECT_DOUBLE_EQ(one->bars()[0]->bounds.width(), 0.35 * 12);

    // The picture: a waiting meter in a window.
    Window w(CGRect(0, 0, 16, 60), WindowStyle::borderless);
    w.backgroundColor = Color::black();
    w.setContentView(meter);
    meter->set("waiting", 0, false);
    advance(2.0);  // past the flash
    // At scale 2 the bitmap is 32 by 120 pixels, so the centre bar's position (8, 30) is pixel
    // (16, 60).
    Bitmap shot = w.render(2);
    ASSERT_TRUE(shot.writePNG(home / "status-meter.png"));
    // The extra copy is optional, and its result is dropped so that a failed copy cannot fail the
    // test.
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)shot.writePNG(std::string(keep) + "/status-meter.png");
    Color centre = shot.pixel(16, 60);
    EXPECT_GT(centre.red, 0.4);  // amber, breathing
    EXPECT_LT(centre.blue, centre.red * 0.5);
}

}  // namespace
}  // namespace vorn::test
