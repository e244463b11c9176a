// The info cards on the simulated desk: toggles replacing each other, placement of the panel, a
// click in another application closing a non-key card, the layout and widgets cards, and one
// rendered PNG per card with sampled pixels.
#include "tests/Vorn/cards/CardsDesk.h"

namespace vorn::test {
namespace {

TEST_F(CardsDesk, TogglesReplaceEachOtherAndPlaceTheCard) {
    cards->thermalsCard.toggle(bar);
    EXPECT_EQ(cards->showing(), "thermal");
    ASSERT_TRUE(cards->panel());
    // The card's right edge meets the bar widget's: 390 + 250 = 600 + 40. Its top lies 8 points
    // under the widget's lower edge at 860, since y grows upwards.
    EXPECT_EQ(cards->panel()->frame(), CGRect(390, 860 - 134 - 8, 250, 134));
    cards->aiCard.toggle(bar);
    EXPECT_EQ(cards->showing(), "ai");
    EXPECT_EQ(cards->panel()->frame().size, CGSize(380, 80));
    // The second toggle of the card that is showing closes it and lets its panel go, whereas the
    // toggle of another card above replaced it.
    cards->aiCard.toggle(bar);
    EXPECT_EQ(cards->showing(), "");
    EXPECT_FALSE(cards->panel());
    cards->toggleInstrument("cpu", 330, bar);
    cards->toggleInstrument("mem", 360, bar);
    EXPECT_EQ(cards->showing(), "mem");
    EXPECT_EQ(cards->panel()->frame().height(), 210) << "no processes listed";
    // An anchor low on the display: the card opens above it, inside the visible frame.
    cards->thermalsCard.toggle(Rect{600, 10, 40, 20});
    // Hung below this anchor the card would start at 10 - 134 - 8 = -132, off the display.
    EXPECT_GE(cards->panel()->frame().minY(), 30);
}

TEST_F(CardsDesk, ClickInAnotherApplicationClosesANonKeyCardOnly) {
    cards->thermalsCard.toggle(bar);
    Application::shared().observeForeignEvent(Event::mouse(EventType::leftMouseDown, CGPoint{10, 10}));
    // The close is looked for only after the loop has run what the observed click left on it.
    loop.drain();
    EXPECT_EQ(cards->showing(), "");
    // This card has a text field to type in, so its panel becomes the key window, unlike the
    // thermals card above.
    cards->feedbackCard.toggle(bar, std::nullopt);
    EXPECT_EQ(cards->showing(), "feedback");
    EXPECT_TRUE(cards->panel()->isKeyWindow());
    EXPECT_EQ(cards->panel()->firstResponder(), cards->feedbackCard.fbTitle.get()) << "the TITLE field has the focus";
    Application::shared().observeForeignEvent(Event::key(0, "a"));
    loop.drain();
    EXPECT_EQ(cards->showing(), "feedback") << "a key card is not closed by the monitor";
}

TEST_F(CardsDesk, LayoutsAndWidgets) {
    std::vector<std::string> picked;
    cards->onShape = [&](const std::string& spec) { picked.push_back(spec); };
    std::vector<DeskShape> shapes;
    for (int n = 1; n <= 5; ++n) shapes.emplace_back(0, DeskShape::Centre::columns(n), 0);
    // Five shapes of one to five columns are offered, with the spec of the second passed as the
    // current one.
    cards->layoutCard.toggle(bar, LayoutKind::masterCenter, 5, shapes, shapes[1].spec());
    EXPECT_EQ(cards->panel()->frame().size, CGSize(436, 220));
    // With no windows and no shapes, the card already open goes away too and none takes its place,
    // so the next toggle opens a card rather than closing one.
    cards->layoutCard.toggle(bar, LayoutKind::masterCenter, 0, {}, std::nullopt);
    EXPECT_EQ(cards->showing(), "") << "nothing to offer: no card";
    cards->layoutCard.toggle(bar, LayoutKind::dwindle, 3, {}, std::string("grid"));
    EXPECT_EQ(cards->panel()->frame().size, CGSize(436, 134));

    std::vector<std::pair<std::string, bool>> flips;
    bool live = false;
    cards->widgetsOff = [] { return std::set<std::string>{"mem", "time"}; };
    cards->onWidgetToggle = [&](const std::string& k, bool on) { flips.emplace_back(k, on); };
    cards->claudeLive = [&] { return live; };
    cards->onClaudeLive = [&](bool on) { live = on; };
    cards->widgetsCard.toggle(bar);
    auto* memDip = cards->panel()->contentView()->viewWithIdentifier("dip.mem");
    ASSERT_TRUE(memDip);
    memDip->mouseDown(Event::mouse(EventType::leftMouseDown, CGPoint{0, 0}));
    // "mem" is in the set of widgets turned off, so a click on its switch asks for it to be turned
    // on: the pair is {"mem", true}.
    EXPECT_EQ(flips, (std::vector<std::pair<std::string, bool>>{{"mem", true}}));
    cards->widgetsCard.toggleClaudeLive();
    EXPECT_TRUE(live);
    // The card is looked for only after the clock has moved 0.1 seconds, which gives it the time
    // to come back after the switch.
    advance(0.1);
    EXPECT_EQ(cards->showing(), "widgets") << "the card comes back at the same place";
}

TEST_F(CardsDesk, EachCardRendersItsTitleStrip) {
    const Color band = toColor(Theme::palette().band);
    // The sample lies 4 points below the card's top edge. pixel() counts y from the bottom, so the
    // height is taken first, and it works for cards of different heights.
    auto strip = [&] { return pixel(40, cards->panel()->frame().height() - 4); };
    AIUsage::Snapshot snap;
    snap.statuses = {AIUsage::Status{AIUsage::Provider::claude, true, std::nullopt, {AIUsage::Window::of("5H", 42, 100.0, "%")}, "note"}};
    cards->ai = [&] { return snap; };
    // 5e10 of 1e12 bytes are free, which is 5 %, so the meter stands at 95 % used.
    Metrics::Volume v{"Macintosh HD", 1e12, 5e10, "INTERNAL", std::nullopt, true};
    cards->readVolumes = [&] { return std::vector<Metrics::Volume>{v}; };
    // The openings are kept as functions so that each runs only after the card before it has been
    // closed.
    const std::vector<std::function<void()>> opens = {
        [&] { cards->aiCard.toggle(bar); },
        [&] { cards->thermalsCard.toggle(bar); },
        [&] { cards->widgetsCard.toggle(bar); },
        [&] { cards->feedbackCard.toggle(bar, std::nullopt); },
        [&] { cards->weatherCard.toggle(bar); },
        [&] { cards->toggleInstrument("cal", 336, bar); },
        [&] { cards->toggleInstrument("wifi", 306, bar); },
        [&] { cards->toggleInstrument("cpu", 330, bar); },
        [&] { cards->toggleInstrument("mem", 360, bar); },
        [&] { cards->toggleInstrument("vol", 330, bar); },
        [&] { cards->layoutCard.toggle(bar, LayoutKind::dwindle, 2, {}, std::nullopt); },
    };
    for (size_t i = 0; i < opens.size(); ++i) {
        cards->close();
        opens[i]();
        ASSERT_TRUE(cards->panel()) << i;
        EXPECT_TRUE(near(strip(), band)) << "card " << i << " " << cards->showing();
    }
    // The volumes card's meter: 95 % used is drawn in the alert colour.
    cards->close();
    // The volume set up above is still what readVolumes returns, so this opening shows the nearly
    // full disk.
    cards->toggleInstrument("vol", 330, bar);
    // The y works out to 106 - 52 - 14 + 3 = 43 from the bottom, and x 20 is near the left end,
    // well inside the filled 95 %.
    EXPECT_TRUE(near(pixel(20, 106 - 52 - 14 + 3), toColor(Theme::palette().alert)));
}

}  // namespace
}  // namespace vorn::test
