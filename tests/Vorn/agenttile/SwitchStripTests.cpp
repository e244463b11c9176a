/*
 * Builds a SwitchStrip at fixed sizes, gives it pills and checks what comes out: rectangles,
 * layers, animations, scroll offset, menus and callbacks. setPills drives the strip and keeps
 * layers by pill key, so a pill that stays in the list keeps its layer. The rail carries the fade
 * mask, while the track's bounds shift with offset; rects are in the scrolled row's coordinates
 * and mouse points in the strip's, so a click has to subtract offset. Timed effects go through the
 * fixture's loop, which a test drains or advances by hand.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/GradientLayer.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Theme.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn {
namespace {

using Pill = SwitchStrip::Pill;

// The theme and the reduce-motion preference are set through static calls and outlive a test, so
// the constructor puts both in a known state and the destructor turns reduce motion off again for
// whatever runs next.
struct SwitchStripView : test::UiTest {
    SwitchStripView() {
        Theme::resetForTesting();
        MotionPreference::setReduceMotion(false);
    }
    ~SwitchStripView() override { MotionPreference::setReduceMotion(false); }

    static Pill pill(std::string key, std::string name, std::string state = "idle") {
        Pill p;
        p.key = std::move(key);
        p.name = std::move(name);
        p.state = std::move(state);
        return p;
    }
    // Takes p in the view's own coordinates and converts it, because an event carries its location
    // in window coordinates.
    static Event at(View& v, CGPoint p, EventType type = EventType::leftMouseDown) {
        Event e = Event::mouse(type, CGPoint{});
        e.locationInWindow = v.convertToWindow(p);
        return e;
    }
};

TEST_F(SwitchStripView, ArrangesPillsKeepsLayersByKeyAndDropsGoneOnes) {
    auto strip = View::make<SwitchStrip>(CGRect(0, 0, 600, 26));
    std::vector<double> ends;
    // Set before the first setPills so that no report is missed; the result is read after the loop
    // has drained, which also covers a report that was posted to it.
    strip->onContentEnd = [&](double x) { ends.push_back(x); };
    strip->setPills({pill("a", "ALPHA"), pill("b", "BRAVO", "waiting"), pill("c", std::string(80, 'N'), "working")});
    ASSERT_EQ(strip->rects.size(), 3u);
    EXPECT_EQ(strip->rects[2].width(), 240);  // a long name is cut inside the widest pill
    EXPECT_EQ(strip->rects[1].minX(), strip->rects[0].maxX() + 6);
    const CGRect trackFrame = strip->rail->frame();
    // The rail leaves 83 points of the strip free: 600 gives 517, so the add button starts at x
    // 525 at the latest.
    EXPECT_EQ(trackFrame, CGRect(0, 0, 600 - 83, 26));
    // The add button follows the last pill, never further right than 8 points after the track.
    EXPECT_EQ(strip->addRect, CGRect(std::min(trackFrame.width() + 8, strip->rects[2].maxX() + 6), 0, 31, 26));
    auto* bravo = strip->layersByKey.at("b").first.get();
    // The state picks the animation: waiting breathes, working blinks.
    EXPECT_NE(bravo->animation("breathe"), nullptr);
    EXPECT_NE(strip->layersByKey.at("c").first->animation("blink"), nullptr);
    EXPECT_EQ(strip->layersByKey.at("a").first->borderWidth, 2);  // the current pill is outlined
    EXPECT_EQ(strip->layersByKey.at("b").second->attributedString->string(), "BRAVO · BLOCKED");
    loop().drain();
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back(), strip->addRect.maxX());

    // An equal list changes nothing; a list without "c" lets its layer fade, then go.
    auto* kept = strip->layersByKey.at("a").first.get();
    strip->setPills(strip->pills());
    strip->setPills({pill("a", "ALPHA"), pill("b", "BRAVO", "idle")});
    EXPECT_EQ(strip->layersByKey.at("a").first.get(), kept);
    EXPECT_EQ(strip->layersByKey.at("b").first->animation("breathe"), nullptr);
    EXPECT_FALSE(strip->layersByKey.contains("c"));
    // Three layers for two pills: "c" has left layersByKey at once, but its layer stays in the
    // track while it fades. Half a second later it is gone.
    EXPECT_EQ(strip->track->sublayers().size(), 3u);
    loop().advance(0.5);
    EXPECT_EQ(strip->track->sublayers().size(), 2u);

    // No pills: the add button at x 0.
    strip->setPills({});
    EXPECT_EQ(strip->addRect.minX(), 0);
}

TEST_F(SwitchStripView, OverflowScrollsFadesTheHiddenEdgeAndKeepsTheCurrentPillInView) {
    auto strip = View::make<SwitchStrip>(CGRect(0, 0, 400, 26));
    std::vector<Pill> many;
    for (int i = 0; i < 8; ++i) many.push_back(pill("k" + std::to_string(i), "SESSION " + std::to_string(i)));
    strip->setPills(many);
    const double W = strip->rail->frame().width();
    // The rest of the test needs pills that overflow, so it stops here if they fit.
    ASSERT_GT(strip->contentW, W + 1);
    auto mask = std::dynamic_pointer_cast<GradientLayer>(strip->rail->mask());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->colors.front().alpha, 1);  // nothing hidden on the left yet
    EXPECT_EQ(mask->colors.back().alpha, 0);
    // Gradient locations are fractions of the width, so a fade 18 points wide ends at 18 / W.
    EXPECT_DOUBLE_EQ(mask->locations[1], 18 / W);

    // A vertical wheel scrolls sideways while the pills overflow.
    strip->scrollWheel(Event::scroll(CGPoint{}, -50));
    EXPECT_EQ(strip->offset, 50);
    EXPECT_EQ(strip->track->bounds.origin.x, 50);
    // Fetched again, so that the check reads the mask the rail has after the scroll.
    mask = std::dynamic_pointer_cast<GradientLayer>(strip->rail->mask());
    EXPECT_EQ(mask->colors.front().alpha, 0);

    // The current pill is brought into view; a click on another pill picks it, not the current one.
    strip->current = 7;
    // Setting current directly lays nothing out; arrange does the scrolling. Pill 7 is the last
    // one, so showing it takes the largest offset, contentW - W.
    strip->arrange(false);
    EXPECT_DOUBLE_EQ(strip->offset, strip->contentW - W);
    std::vector<int> picked;
    strip->onPick = [&](int i) { picked.push_back(i); };
    const CGRect seventh = strip->rects[7];
    // rects[7] is the current pill, so this click must not reach onPick; the next one, on
    // rects[6], must.
    strip->mouseDown(at(*strip, {seventh.midX() - strip->offset, 10}));
    const CGRect sixth = strip->rects[6];
    strip->mouseDown(at(*strip, {sixth.midX() - strip->offset, 10}));
    EXPECT_EQ(picked, std::vector<int>{6});
    EXPECT_FALSE(strip->hoverTarget({seventh.midX() - strip->offset, 10}));
    const auto hover = strip->hoverTarget({sixth.midX() - strip->offset, 10});
    ASSERT_TRUE(hover);
    // The hover key is "pill" followed by the pill's own key, here "k6".
    EXPECT_EQ(hover->key, "pillk6");

    // Fitting pills pass the wheel on and have no mask.
    strip->setPills({pill("a", "A")});
    EXPECT_EQ(strip->rail->mask(), nullptr);
    const double before = strip->offset;
    strip->scrollWheel(Event::scroll(CGPoint{}, -50));
    EXPECT_EQ(strip->offset, before);
}

TEST_F(SwitchStripView, ReduceMotionStillsTheBreathAndTheBlink) {
    // Set before the pills arrive, with the same two states that breathe and blink when motion is
    // allowed.
    MotionPreference::setReduceMotion(true);
    auto strip = View::make<SwitchStrip>(CGRect(0, 0, 600, 26));
    strip->setPills({pill("a", "A", "waiting"), pill("b", "B", "working")});
    EXPECT_EQ(strip->layersByKey.at("a").first->animation("breathe"), nullptr);
    EXPECT_EQ(strip->layersByKey.at("b").first->animation("blink"), nullptr);
}

TEST_F(SwitchStripView, SessionMenusAndTheAddButton) {
    auto strip = View::make<SwitchStrip>(CGRect(0, 0, 900, 26));
    Pill busy = pill("a", "ATLAS", "working");
    busy.bgWork = {"npm run dev"};
    busy.bgListen = {"watch src"};
    busy.external = true;
    busy.update = "2.0.1 → 2.0.5";
    Pill lane = pill("b", "BOREAS");
    lane.structured = true;
    Pill gone = pill("c", "CIRRUS", "exited");
    strip->setPills({busy, lane, gone});

    // The menu follows the pill's fields: the background lists give the counted header, external
    // adds the move item and update the version line. The count of marked tabs covers the whole
    // strip, so BOREAS shows 1 although the update is on ATLAS. An exited session offers two
    // restarts in place of the End items.
    const std::vector<std::pair<int, std::string>> menus{
        {0,
         "BACKGROUND · 1 WORKING · 1 LISTENING\n⚙ npm run dev\n◌ watch src\n---\nOpen terminal\n---\nUnlink ATLAS\n---\n"
         "↑ CLAUDE 2.0.1 → 2.0.5 · RESTART TO UPDATE\nEnd ATLAS…\nEnd & Restart ATLAS…\n"
         "End & Restart idle tabs on older Claude (1 marked ↑)…\n---\nMove ATLAS into Vorn…"},
        {1, "Open terminal — structured sessions have no screen\n---\nUnlink BOREAS\n---\nEnd BOREAS…\nEnd & Restart BOREAS…\n"
            "End & Restart idle tabs on older Claude (1 marked ↑)…"},
        {2, "Open terminal\n---\nUnlink CIRRUS\n---\nRestart CIRRUS · resume last session\nRestart CIRRUS · new conversation"},
    };
    for (const auto& [index, expected] : menus) {
        std::string titles;
        const auto menu = strip->sessionMenu(index);
        for (const auto& item : menu->items())
            titles += (titles.empty() ? "" : "\n") + (item->isSeparatorItem() ? std::string("---") : item->title);
        EXPECT_EQ(titles, expected) << index;
    }
    // The first item is "Open terminal", which a structured session shows but cannot use.
    EXPECT_FALSE(strip->sessionMenu(1)->items().front()->isEffectivelyEnabled());

    std::string calls;
    strip->onRestart = [&](int i, bool fresh) { calls += "restart " + std::to_string(i) + (fresh ? " fresh " : " resume "); };
    strip->onMove = [&](int i) { calls += "move " + std::to_string(i) + " "; };
    strip->onRestartStale = [&] { calls += "stale "; };
    // Titles must match the menu's text exactly. The callbacks get the pill's index, and a new
    // conversation arrives as fresh = true, giving "restart 2 fresh ".
    EXPECT_TRUE(strip->sessionMenu(2)->chooseTitle("Restart CIRRUS · new conversation"));
    EXPECT_TRUE(strip->sessionMenu(0)->chooseTitle("Move ATLAS into Vorn…"));
    EXPECT_TRUE(strip->sessionMenu(1)->chooseTitle("End & Restart idle tabs on older Claude (1 marked ↑)…"));
    EXPECT_EQ(calls, "restart 2 fresh move 0 stale ");

    std::optional<CGPoint> addedAt;
    strip->onAdd = [&](View&, CGPoint p) { addedAt = p; };
    strip->mouseDown(at(*strip, {strip->addRect.midX(), 10}));
    ASSERT_TRUE(addedAt);
    // The point handed to onAdd lies at the button's left edge, 4 points beyond its maxY: 26 + 4 =
    // 30.
    EXPECT_EQ(*addedAt, (CGPoint{strip->addRect.minX(), strip->addRect.maxY() + 4}));
    // A right click off the pills opens nothing.
    strip->rightMouseDown(at(*strip, {strip->addRect.midX(), 10}, EventType::rightMouseDown));
    EXPECT_EQ(Menu::tracked(), nullptr);
}

}  // namespace
}  // namespace vorn
