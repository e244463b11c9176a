// The terminal frame view: its fades and waiting blink (armed once, stopped, none under Reduce
// Motion, still under the animation governor), the state column's history, the cap button's clicks
// and cursor in the light form, and what each form draws.
#include "Vorn/agents/TermFrameView.h"

#include <gtest/gtest.h>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Window.h"
#include "Vorn/instruments/StatusMeter.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/agents/TermFrameLayout.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

// Puts the frame view in a borderless window of its own size and checks it from three sides: its
// accessors, the "soften" animation on its layer, and pixels of the rendered window. Time passes
// only as a test advances the loop, which makes the blink exact. Reduce Motion, the governor's
// still and the red alert are shared beyond the view, so a test that switches one on also switches
// it off.
struct TermFrameViewTest : DeskHome {
    std::shared_ptr<Window> window = std::make_shared<Window>(CGRect(100, 100, 600, 300), WindowStyle::borderless);
    std::shared_ptr<TermFrameView> frame = std::make_shared<TermFrameView>(CGRect(0, 0, 600, 300));
    TermFrameViewTest() {
        window->setContentView(frame);
        window->orderFront();
    }
    // At scale 1 one pixel is one point, so the pixel positions in the tests are the view's own
    // coordinates, counted from the top left.
    Bitmap render() { return window->render(1); }
    bool fading() { return frame->layer()->animation("soften") != nullptr; }
    void clearFade() { frame->layer()->removeAnimation("soften"); }
    // A click at a point of the frame (flipped view coordinates).
    void clickAt(CGPoint p) {
        Event e = Event::mouse(EventType::leftMouseDown, {0, 0});
        // mouseDown is called directly, past the window's hit testing, so the view itself has to
        // decide whether the point belongs to the cap.
        e.locationInWindow = frame->convertToWindow(p);
        frame->mouseDown(e);
    }
};

TEST_F(TermFrameViewTest, StartsLinkingWithEmptyGauges) {
    EXPECT_EQ(frame->state(), "linking");
    EXPECT_EQ(frame->ram(), "RAM \u2014");
    EXPECT_EQ(frame->ctx(), "CTX \u2014");
    EXPECT_FALSE(frame->ctxFraction());
    EXPECT_TRUE(frame->history().empty());
    EXPECT_FALSE(frame->blinking());
    EXPECT_TRUE(frame->isFlipped());
}

TEST_F(TermFrameViewTest, FadesOnChangesOnlyAndBlinksWhileWaiting) {
    frame->setState("linking");
    EXPECT_FALSE(fading()) << "the same word redraws without a fade";
    frame->setState("waiting");
    EXPECT_TRUE(fading());
    ASSERT_TRUE(frame->blinking());
    // Counted with the blink timer already running: the same number later means no second timer,
    // and one less means it was stopped.
    const size_t timers = loop.timerCount();
    frame->setState("waiting");
    EXPECT_EQ(loop.timerCount(), timers) << "waiting again keeps the one timer";
    loop.advance(0.7);
    EXPECT_FALSE(frame->blinkOn());
    loop.advance(0.7);
    EXPECT_TRUE(frame->blinkOn());
    // This third step leaves the blink in its off half, so the check after "working" shows that
    // stopping really switches it back on.
    loop.advance(0.7);
    EXPECT_FALSE(frame->blinkOn());
    frame->setState("working");
    EXPECT_FALSE(frame->blinking());
    EXPECT_TRUE(frame->blinkOn()) << "stopping leaves the colour undimmed";
    EXPECT_EQ(loop.timerCount(), timers - 1);

    // Under the governor's still the timer fires but nothing flips.
    frame->setState("waiting");
    PerfStill::setStill(true, std::nullopt);
    loop.advance(1.4);
    EXPECT_TRUE(frame->blinkOn());
    PerfStill::setStill(false, std::nullopt);
    PerfStill::resetForTesting();
}

TEST_F(TermFrameViewTest, ReduceMotionMeansNoBlinkAndNoFade) {
    desk->setReduceMotion(true);
    frame->setCrew("API");
    frame->setState("waiting");
    EXPECT_FALSE(fading());
    EXPECT_FALSE(frame->blinking());
    desk->setReduceMotion(false);
}

TEST_F(TermFrameViewTest, HistoryKeepsTwoHundredNewestFirst) {
    // Even turns push "waiting", so i = 200 is the newest, i = 199 just under it is "working", and
    // the very first push is the one dropped.
    for (int i = 0; i < 201; ++i) frame->push(i % 2 ? "working" : "waiting");
    ASSERT_EQ(frame->history().size(), 200u);
    EXPECT_EQ(frame->history().front(), "waiting");
    // The newest cell sits at the top under a white dot.
    Bitmap png = render();
    EXPECT_EQ(png.pixel(8, 48 + 11), Color::white()) << "the dot over the newest cell";
    // The height comes to 74, in the second cell, where "working" from i = 199 is expected; the
    // differing words show which cell was hit.
    const Color cell = png.pixel(4, 48 + 5 + 15 + 6);
    EXPECT_EQ(cell.hex(), toColor(TermFrameLayout::stateColour(Theme::palette(), "working")).hex());
}

TEST_F(TermFrameViewTest, CapClicksAndCursorInTheLightForm) {
    frame->setLight(true);
    frame->setTitle("CLAUDE · API");
    window->layoutIfNeeded();
    // Rendered for the drawing pass alone; the picture is not used.
    render();
    const CGRect cap = frame->capRect();
    EXPECT_EQ(cap, CGRect(600 - 36, 7, 26, 16)) << "set even without a cap button";
    EXPECT_TRUE(frame->cursorRects().empty());
    int taps = 0;
    frame->setOnCap([&] { ++taps; });
    render();
    // The cap ends at x = 590 and takes clicks 4 points around it, so 593 counts and 596 below
    // does not.
    clickAt(CGPoint(cap.maxX() + 3, cap.midY()));
    EXPECT_EQ(taps, 1) << "3 points outside still counts";
    clickAt(CGPoint(cap.maxX() + 6, cap.midY()));
    EXPECT_EQ(taps, 1);
    ASSERT_EQ(frame->cursorRects().size(), 1u);
    EXPECT_EQ(frame->cursorRects()[0].second, "pointingHand");
    EXPECT_EQ(frame->cursorRects()[0].first, cap.insetBy(-4, -4));
    // The meter joined the light form and runs down the left edge.
    EXPECT_EQ(frame->meterView()->superview(), frame.get());
    // In flipped coordinates it starts 38 points from the top and is 256 high, ending 6 points
    // above the bottom edge.
    EXPECT_EQ(frame->meterView()->frame(), CGRect(0, 38, 16, 300 - 44));
    frame->setCapOpen(true);
    EXPECT_TRUE(fading());
}

TEST_F(TermFrameViewTest, DrawsEachForm) {
    // Without fades, so that the picture shows the settled content.
    desk->setReduceMotion(true);
    frame->setCrew("api");
    frame->setState("working");
    frame->setCommand("/bin/zsh -l");
    frame->setRam("RAM 512 MB");
    frame->setCtx("CTX 45K?");
    frame->setCtxFraction(0.9);
    const Palette& p = Theme::palette();
    Bitmap terminal = render();
    ASSERT_TRUE(terminal.writePNG(home.path() + "/term-frame.png"));
    // Sample points come from the layout itself, so they follow the state block and the track if
    // those move.
    const auto bar = TermFrameLayout::bar(600);
    EXPECT_EQ(terminal.pixel(int(bar.stateX + 100), 2).hex(), toColor(p.primary).hex()) << "the state block";
    EXPECT_EQ(terminal.pixel(int(bar.track.x + 2), 14).hex(), toColor(p.alert).hex()) << "0.9 fills in the alert colour";
    EXPECT_EQ(terminal.pixel(300, 200).hex(), toColor(p.ground).hex()) << "the ground below the bar";
    EXPECT_EQ(terminal.pixel(2, 40).hex(), toColor(p.band).hex()) << "the elbow down the left edge";
    // The same pixel, 2 points into the track, is filled at 0.9 and at 0.7, so only the colour
    // tells the two levels apart.
    frame->setCtxFraction(0.7);
    EXPECT_EQ(render().pixel(int(bar.track.x + 2), 14).hex(), toColor(TermFrameLayout::kWaiting).hex());
    // No setter of the view is called: the flag has to be picked up by the next drawing. It is
    // lowered again before the light form, whose ink is checked against the normal band colour.
    Theme::alertActive = true;
    EXPECT_EQ(render().pixel(2, 40).hex(), toColor(p.alert).hex()) << "a red alert inks the bar";
    Theme::alertActive = false;

    frame->setLight(true);
    frame->setGroundAlpha(0);
    Bitmap light = render();
    ASSERT_TRUE(light.writePNG(home.path() + "/term-frame-light.png"));
    EXPECT_EQ(light.pixel(8, 31).hex(), toColor(p.band).hex()) << "the ink under the header";
    desk->setReduceMotion(false);
}

}  // namespace
}  // namespace vorn::test
