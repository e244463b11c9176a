// The ask panel and the mic pill: placement for each look and a clamped saved origin, upward growth,
// two turns, numbered buttons, hold-open times, the status dot, pill colours, and a PNG of the panel.
#include "Platform/graphics/Bitmap.h"
#include "Platform/ui/TextField.h"
#include <nlohmann/json.hpp>

#include "Platform/ui/TextField.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Event.h"
#include "Vorn/ask/AskFixture.h"
#include "Vorn/theme/VoiceBoxLayer.h"
#include "Vorn/voice/MicPill.h"

namespace vorn {
namespace {

using Status = AskPanel::Status;

// The panel is made after the base SetUp has installed the desk and main loop, and released before
// the base TearDown removes them.
struct AskPanelTest : test::AskFixture {
    std::shared_ptr<AskPanel> panel;
    void SetUp() override {
        AskFixture::SetUp();
        panel = AskPanel::make();
    }
    void TearDown() override {
        panel.reset();
        AskFixture::TearDown();
    }
    // Moves manual time on by 0.4 s in 20 steps of 0.02 s. The loop runs after each step, so work
    // that schedules more work gets its turn as well; one large jump would not give that.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            loop.advance(0.02);
            loop.runOnce(0);
        }
    }
};

TEST_F(AskPanelTest, PlacementForEachLookAndAClampedOrigin) {
    const CGRect v = NSScreen::mainScreen()->visibleFrame;
    struct Case {
        bool plain, cassette;
        double x, y;
    };
    // The offsets count from the lower left corner of the visible frame. The row with neither flag
    // set also clears the side rail.
    const Case cases[] = {{false, false, v.minX() + Theme::sideRailWidth + 14, v.minY() + 36},
                          {false, true, v.minX() + 66, v.minY() + 28},
                          {true, false, v.minX() + 14, v.minY() + 24}};
    for (const auto& c : cases) {
        Theme::plain = c.plain;
        Theme::cassette = c.cassette;
        // The panel stays visible between rounds, so the later looks test a move and only the
        // first tests an appearance.
        panel->present(std::nullopt, false);
        settle();
        EXPECT_EQ(panel->frame().origin, CGPoint(c.x, c.y)) << c.plain << c.cassette;
        EXPECT_EQ(panel->alphaValue(), 1);
    }
    // A saved origin wins over the look's own place but is clamped to the visible frame.
    UserDefaults::standard().setJson("ask.origin", nlohmann::json::array({5000, -40}));
    panel->present(std::nullopt, false);
    settle();
    // The panel is 440 wide and keeps 8 points from each edge. With maxX at 1440, the saved 5000
    // becomes 1440 - 8 - 440 = 992, and -40 becomes 8 above the bottom.
    EXPECT_EQ(panel->frame().origin, CGPoint(v.maxX() - 8 - 440, v.minY() + 8));
    EXPECT_EQ(UserDefaults::standard().json("ask.origin"), nlohmann::json::array({5000, -40})) << "own moves are not stored";
    // Lets more time pass after the panel's own placement, so that the next move counts as the
    // user's and is stored.
    loop.advance(0.5);
    loop.runOnce(0);
    panel->setFrameOrigin(CGPoint(300, 200));  // the user drags it
    EXPECT_EQ(UserDefaults::standard().json("ask.origin"), nlohmann::json::array({300.0, 200.0}));
}

// The user drags the panel by its background (the pill around the field); the new place is kept.
// A press on the mic pill is the pill's own and moves nothing.
TEST_F(AskPanelTest, DraggedByItsBackgroundAndRemembered) {
    panel->present(std::nullopt, false);
    settle();
    loop.advance(0.5);
    loop.runOnce(0);
    const CGPoint start = panel->frame().origin;
    // Presses x points from the panel's left edge and 23 above its bottom, half of the 46-point
    // resting height. The desk's y runs down, so the bottom edge is maxY and the press is at maxY
    // - 23.
    auto drag = [&](double x, CGPoint by) {
        const CGRect d = panel->deskFrame();
        const CGPoint from{d.minX() + x, d.maxY() - 23};
        auto& app = Application::shared();
        app.sendEvent(Event::mouse(EventType::leftMouseDown, from));
        // Four equal steps, the last of which already reaches the full distance, so the release
        // adds no movement.
        for (int i = 1; i <= 4; ++i)
            app.sendEvent(Event::mouse(EventType::leftMouseDragged, CGPoint{from.x + by.x * i / 4, from.y + by.y * i / 4}));
        app.sendEvent(Event::mouse(EventType::leftMouseUp, CGPoint{from.x + by.x, from.y + by.y}));
    };
    // 8 points in is background, left of the status dot, which starts at 18. Moving by -30 on the
    // desk is upwards, so the panel's own y grows by 30.
    drag(8, CGPoint{50, -30});
    EXPECT_EQ(panel->frame().origin, CGPoint(start.x + 50, start.y + 30)) << "the desk runs y down";
    EXPECT_EQ(UserDefaults::standard().json("ask.origin"), nlohmann::json::array({start.x + 50, start.y + 30}));
    const CGPoint moved = panel->frame().origin;
    // 413 of the panel's 440 points falls on the mic pill.
    drag(413, CGPoint{80, 80});
    EXPECT_EQ(panel->frame().origin, moved) << "the mic pill's press is its own";
}

TEST_F(AskPanelTest, AHiddenPanelFadesInFromBelow) {
    panel->present(std::nullopt, true);
    // Read before the loop turns, while the frame still stands 10 points below the place it will
    // end at.
    const CGPoint target = CGPoint(panel->frame().minX(), panel->frame().minY() + 10);
    EXPECT_EQ(panel->alphaValue(), 0);
    settle();
    EXPECT_EQ(panel->frame().origin, target);
    EXPECT_EQ(panel->alphaValue(), 1);
    EXPECT_TRUE(panel->isKeyWindow());
    // No settle follows, so the alpha must be right as soon as present returns.
    panel->present(std::nullopt, false);
    EXPECT_EQ(panel->alphaValue(), 1) << "a visible panel moves without animation";
}

// Asked again while a close still fades the panel out (the answer comes with the panel shown): the
// panel stays on screen, fully opaque, and a close after that still closes it.
TEST_F(AskPanelTest, PresentedWhileItsCloseFadesItStays) {
    panel->present(std::nullopt, false);
    settle();
    // 0.0 asks again before the fade has had any time, 0.07 when it is partly done.
    for (double fading : {0.0, 0.07}) {
        SCOPED_TRACE(fading);
        panel->dismiss();
        loop.advance(fading);
        loop.runOnce(0);
        panel->present(std::nullopt, false);
        // Runs well past the end of the interrupted fade, so a completion of that fade that still
        // hid the panel would show up here.
        settle();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->alphaValue(), 1);
    }
    panel->dismiss();
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 1) << "ready for the next time it shows";
}

TEST_F(AskPanelTest, TurnsGrowUpwardsAndOnlyTwoStay) {
    panel->present(std::nullopt, false);
    settle();
    // With no turns the panel is just the input row, 46 points high.
    EXPECT_EQ(panel->frame().size, CGSize(440, 46));
    EXPECT_TRUE(panel->thread->isHidden());
    const double bottom = panel->frame().minY();
    panel->question("first");
    // Kept because turn changes with the next question, and the replies of this one are looked up
    // by it later.
    const int first = panel->turn;
    panel->line("one", false);
    EXPECT_GT(panel->frame().height(), 46);
    EXPECT_EQ(panel->frame().minY(), bottom) << "the bottom edge stays";
    panel->question("second");
    panel->question("third");
    EXPECT_EQ(panel->turns.size(), 2u);
    EXPECT_EQ(panel->replies.count(first), 0u);
    // Each turn that stays puts two items in the stack, so the first turn must have taken both of
    // its own away.
    EXPECT_EQ(panel->stack->items().size(), 4u);
    std::vector<std::string> shown;
    texts(*panel->stack, shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"second", "third"}));
    // The loop below ends only once the panel is within 60 points of the visible height, so a
    // height limit lower than that would keep it running forever.
    const CGRect visible = NSScreen::mainScreen()->visibleFrame;
    while (panel->frame().height() < visible.height() - 60) panel->line("a reply line that keeps the thread growing upwards", false);
    const CGRect v = NSScreen::mainScreen()->visibleFrame;
    // The panel stops 8 points short of the top and bottom; 1e-9 absorbs floating-point rounding.
    EXPECT_LE(panel->frame().maxY(), v.maxY() - 8 + 1e-9);
    EXPECT_GE(panel->frame().minY(), v.minY() + 8 - 1e-9);
}

TEST_F(AskPanelTest, ButtonsAreNumberedAndHoldThePanelOpen) {
    panel->present(std::nullopt, false);
    // The manual clock stands still between the call and the check, so the deadline can be
    // compared exactly.
    EXPECT_EQ(panel->dismissAt(), loop.now() + 30);
    panel->question("q");
    int pressed = -1;
    // Offering buttons extends the hold from 30 s to 60 s, to leave time for a choice.
    panel->buttons({{"Open Settings", [&] { pressed = 0; }}});
    EXPECT_EQ(panel->dismissAt(), loop.now() + 60);
    panel->buttons({{"On", [&] { pressed = 1; }}, {"Off", [&] { pressed = 2; }}});
    // Both calls add to the same turn, so three buttons are found, in the order they were added. A
    // lone button gets no number, a group counts from 1, and the first button of each call is the
    // filled one.
    auto shown = buttons(*panel->replies[panel->turn]);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->title(), "Open Settings");
    EXPECT_EQ(shown[1]->title(), "1  On");
    EXPECT_EQ(shown[2]->title(), "2  Off");
    EXPECT_TRUE(shown[0]->filled());
    EXPECT_TRUE(shown[1]->filled());
    EXPECT_FALSE(shown[2]->filled());
    shown[2]->fire();
    EXPECT_EQ(pressed, 2);
    panel->zireOpen(300);
    panel->present(std::nullopt, false);
    EXPECT_EQ(panel->dismissAt(), loop.now() + 30) << "a later present shortens the hold back to 30 s";
    // Just past the 30 s deadline: this turn of the loop starts the close, and settle lets the
    // fade finish before visibility is read.
    loop.advance(30.1);
    loop.runOnce(0);
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->turns.size(), 1u) << "turns survive a dismiss";
}

TEST_F(AskPanelTest, SubmitAndStatusDot) {
    std::vector<std::string> submitted;
    panel->onSubmit = [&](const std::string& t) { submitted.push_back(t); };
    // Text of blanks alone is not submitted, and the field keeps it.
    panel->field->setStringValue("  \n ");
    panel->submit();
    EXPECT_EQ(panel->field->stringValue(), "  \n ");
    // Other text is trimmed at both ends, handed to onSubmit once, and the field is emptied.
    panel->field->setStringValue("  what is my battery \n");
    panel->submit();
    EXPECT_EQ(panel->field->stringValue(), "");
    EXPECT_EQ(submitted, std::vector<std::string>{"what is my battery"});
    // The order matters: done follows working, so the test also proves that leaving a pulsing
    // state removes the animation.
    for (auto s : {Status::idle, Status::listening, Status::working, Status::done, Status::waiting, Status::failed}) {
        panel->setStatus(s);
        const bool pulses = s == Status::listening || s == Status::working;
        EXPECT_EQ(panel->dot->layer()->animation("pulse") != nullptr, pulses);
    }
    EXPECT_EQ(AskPanel::colour(Status::working), (SRGBColour{1.0, 176.0 / 255.0, 0, 1}));
    EXPECT_EQ(AskPanel::colour(Status::failed), Theme::palette().alert);
}

TEST_F(AskPanelTest, MicPillColoursLevelsAndPresses) {
    MicPill pill(CGRect(0, 0, 40, 34));
    auto accents = Theme::accents();
    // The second accent, or the first when the theme has only one.
    EXPECT_EQ(pill.fill(), accents[1 % accents.size()]);
    pill.setState(MicPill::State::listening);
    EXPECT_EQ(pill.fill(), Theme::palette().primary);
    // Levels are clamped to 0 to 1 before they scale the 40-point width: 1.7 gives the full 40, -1
    // gives 0.
    pill.setLevel(1.7);
    EXPECT_EQ(pill.levelBarWidth(), 40);
    pill.setLevel(-1);
    EXPECT_EQ(pill.levelBarWidth(), 0);
    // A level above zero, so that there is something to drop when listening ends.
    pill.setLevel(0.5);
    pill.setState(MicPill::State::rest);
    EXPECT_EQ(pill.level(), 0) << "leaving listening drops the bar";
    int downs = 0, ups = 0;
    pill.onDown = [&] { ++downs; };
    pill.onUp = [&](double) { ++ups; };
    // A disabled pill swallows both halves of a press. While transcribing it takes them, one down
    // and one up, hence 2 below.
    pill.setState(MicPill::State::disabled);
    EXPECT_EQ(pill.glyphTint().a, 0.3);
    pill.mouseDown(Event{});
    pill.mouseUp(Event{});
    EXPECT_EQ(downs + ups, 0);
    pill.setState(MicPill::State::transcribing);
    EXPECT_EQ(pill.fill(), (SRGBColour{1, 0.8, 0, 1}));
    pill.mouseDown(Event{});
    pill.mouseUp(Event{});
    EXPECT_EQ(downs + ups, 2);

    // The palette is shared by the whole process, so the old one is kept and set again at the end.
    const Palette before = Theme::palette();
    Theme::setPalette(Palette::dash().front());
    MicPill side(CGRect(0, 0, 40, 60));
    side.setState(MicPill::State::transcribing);
    side.layout();
    // No level was set: transcribing supplies 0.3 itself.
    EXPECT_EQ(side.level(), 0.3);
    ASSERT_TRUE(side.voiceBox());
    EXPECT_EQ(side.background(), (SRGBColour{5 / 255.0, 4 / 255.0, 5 / 255.0, 1}));
    MicPill round(CGRect(0, 0, 34, 34));
    // The palette is unchanged, yet this pill paints its plain fill where the other shows a box
    // over a near-black background.
    round.round = true;
    round.layout();
    EXPECT_FALSE(round.voiceBox()) << "the round pill never shows a voice box";
    EXPECT_EQ(round.background(), round.fill());
    Theme::setPalette(before);
}

TEST_F(AskPanelTest, APictureOfTwoTurns) {
    panel->present(std::nullopt, false);
    settle();
    panel->question("what is my battery");
    panel->result("\u2713", Theme::accents().front(), "Battery", std::string("charge 81 % \u00B7 plugged false"));
    // The second question opens a new turn, and it is this turn's buttons that are looked up in
    // the picture below.
    panel->question("turn dark mode");
    panel->line("Dark mode", false);
    panel->buttons({{"On", [] {}}, {"Off", [] {}}});
    panel->setStatus(Status::waiting);
    // At scale 1 a pixel is a point, so view coordinates can be used to index the bitmap.
    Bitmap png = panel->render(1);
    ASSERT_TRUE(png.writePNG(home / "ask-panel.png").has_value());
    // The dot, 8 × 8 at (18, 19) from the bottom left, is amber.
    const double H = panel->frame().height();
    // The dot's centre is at (18 + 4, 19 + 4) = (22, 23) from the bottom left. Bitmap rows count
    // from the top, which makes the row H - 23.
    auto dotPixel = png.pixel(22, static_cast<int>(H - 23));
    EXPECT_GT(dotPixel.red, 0.9);
    EXPECT_NEAR(dotPixel.green, 176.0 / 255.0, 0.05);
    EXPECT_LT(dotPixel.blue, 0.1);
    auto first = buttons(*panel->replies[panel->turn]).front();
    // A frame is relative to its superview, so each ancestor's origin is added up to the root to
    // find the button within the panel.
    CGRect r = first->frame();
    for (View* v = first->superview(); v && v != panel->root.get(); v = v->superview()) r = CGRect(r.minX() + v->frame().minX(), r.minY() + v->frame().minY(), r.width(), r.height());
    // Sampled 6 points in from the left edge at mid height, to hit the fill and not the title.
    auto fill = png.pixel(static_cast<int>(r.minX() + 6), static_cast<int>(H - r.midY()));
    const auto primary = Theme::palette().primary;
    EXPECT_NEAR(fill.red, primary.r, 0.06);
    EXPECT_NEAR(fill.green, primary.g, 0.06);
    EXPECT_NEAR(fill.blue, primary.b, 0.06);
}

}  // namespace
}  // namespace vorn
