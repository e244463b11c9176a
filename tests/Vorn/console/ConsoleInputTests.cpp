/*
 * Feeds clicks and pointer moves to a console at points taken from its own rectangles, and checks
 * what they set off. The fixture's callbacks write a word and a value into fired, so one list
 * shows which callback ran, with what and in which order. Hover is read from the highlight's key
 * and layer, and in the cassette look from the app text.
 */
#include <gtest/gtest.h>

#include "Vorn/theme/MotionPreference.h"
#include "tests/Vorn/console/ConsoleFixture.h"

namespace vorn::test {
namespace {

struct ConsoleInputTest : ConsoleHome {
    std::vector<std::string> fired;
    // make() runs before the constructor body, which then installs the callbacks and the two rows
    // that the tests click.
    std::unique_ptr<ConsoleWindow> c = make();

    ConsoleInputTest() {
        auto& s = c->s;
        s.onFocus = [this](uint32_t id) { fired.push_back("focus " + std::to_string(id)); };
        s.onToggle = [this](const ConsoleWindow::WindowItem& i) { fired.push_back("toggle " + i.name); };
        s.onTrade = [this](const ConsoleWindow::WindowItem& i) { fired.push_back("trade " + i.name); };
        s.onPin = [this](const ConsoleWindow::WindowItem& i) { fired.push_back("pin " + i.name); };
        s.onWorkspace = [this](int i) { fired.push_back("ws " + std::to_string(i)); };
        s.onNav = [this](int d) { fired.push_back("nav " + std::to_string(d)); };
        s.onApp = [this] { fired.push_back("app"); };
        s.onCPU = [this] { fired.push_back("cpu"); };
        c->setWindows({item(7, "Safari", true), item(8, "Notes")});
    }
    // A point dx from the row's left edge at half its height. The row must exist, since the index
    // is not checked.
    CGPoint rowPoint(size_t row, double dx) const {
        CGRect r = c->s.rowHits[row].first;
        return {r.minX() + dx, r.midY()};
    }
};

TEST_F(ConsoleInputTest, ClicksFireTheirCallbacks) {
    // 29 and 30 points lie on either side of the border inside a row: left of it a click toggles
    // the window, from 30 on it focuses it.
    c->click(rowPoint(1, 29), false);
    c->click(rowPoint(1, 30), false);
    // With true as the second argument the same part of a row trades instead of focusing.
    c->click(rowPoint(0, 60), true);
    CGRect pin = c->s.pinHits[0].first;
    // Three points left of the pin's rectangle and five above it: the pin still takes the click,
    // ahead of the row.
    c->click({pin.minX() - 3, pin.minY() - 5}, false);
    c->click({c->s.stripRect.minX() + 40, c->s.stripRect.midY()}, false);
    c->click(c->s.appRect.center(), false);
    c->click(c->s.cpuRect.center(), false);
    c->click(toCGRect(c->s.navRects[2].rect).center(), false);
    c->click(c->s.layRect.center(), false);  // no callback installed: inert
    c->rightClick(rowPoint(0, 60));          // no row menu: the trade stands in
    // Ten clicks leave nine entries, as the one on the layout pill has no callback. The whole list
    // is compared, so an extra or misplaced call fails too.
    EXPECT_EQ(fired, (std::vector<std::string>{"toggle Notes", "focus 8", "trade Safari", "pin Safari", "ws 2", "app", "cpu",
                                               "nav 2", "trade Safari"}));
}

TEST_F(ConsoleInputTest, PressFeedbackAndReduceMotion) {
    c->click(c->s.cpuRect.center(), false);
    EXPECT_TRUE(c->s.hoverLayer->animation("press"));
    EXPECT_TRUE(c->s.hoverLayer->animation("squeeze"));
    // Clears the first click's animations; otherwise the checks for missing ones below would find
    // those.
    c->s.hoverLayer->removeAllAnimations();
    c->rightClick({60, 900});
    EXPECT_FALSE(c->s.hoverLayer->animation("press")) << "a right click on empty rail plays nothing";
    MotionPreference::setReduceMotion(true);
    c->click(c->s.cpuRect.center(), false);
    EXPECT_TRUE(c->s.hoverLayer->animation("press"));
    EXPECT_FALSE(c->s.hoverLayer->animation("squeeze"));
}

TEST_F(ConsoleInputTest, HoverMovesTheHighlightOnlyBetweenRegions) {
    c->hover(rowPoint(1, 60));
    EXPECT_EQ(c->s.hoverKey, "row8");
    EXPECT_EQ(c->s.hoverLayer->opacity, 1);
    EXPECT_EQ(c->s.hoverLayer->cornerRadius, 3);
    for (int cell = 0; cell < 9; ++cell) {
        double w = c->s.stripRect.width() / 9;
        // Three points inside each cell's left edge, where a cell width that is slightly off shows
        // first. The keys count the cells from 0.
        c->hover({c->s.stripRect.minX() + w * cell + 3, c->s.stripRect.midY()});
        EXPECT_EQ(c->s.hoverKey, "ws" + std::to_string(cell));
    }
    c->hover({800, 500});
    EXPECT_EQ(c->s.hoverKey, "");
    EXPECT_EQ(c->s.hoverLayer->opacity, 0);
    auto clicks = c->clickRects();
    EXPECT_EQ(clicks.front(), c->s.rowHits[0].first);
    // Two rows, fourteen other targets and one for each nav rectangle. A new clickable region
    // changes the 14.
    EXPECT_EQ(clicks.size(), 2u + 14u + c->s.navRects.size());
}


TEST_F(ConsoleInputTest, CassetteHoverNamesTheCommsPadAndTheRow) {
    Theme::cassette = true;
    // The console was built before the cassette look was switched on, so the pad's rectangle is
    // put in by hand.
    c->s.commsRect = CGRect(10, 700, 120, 30);
    c->s.lastBlocked = {"claude", "drane"};
    c->hover({20, 710});
    EXPECT_EQ(shown(c->s.appText), "\u25B8 BLOCKED CLAUDE \u00B7 DRANE");
    c->s.lastBlocked.clear();
    c->s.lastComms = 3;
    // Going over a row leaves the pad, so the next hover there is a change of region and writes
    // the text anew.
    c->hover(rowPoint(0, 60));
    EXPECT_EQ(shown(c->s.appText), "\u25B8 SAFARI");
    c->hover({20, 710});
    EXPECT_EQ(shown(c->s.appText), "\u25B8 COMMS 3");
    c->setDropHint("drop here");
    c->hover(rowPoint(1, 60));
    EXPECT_EQ(shown(c->s.appText), "DROP HERE") << "a drag hint is left alone";
    Theme::cassette = false;
}

}  // namespace
}  // namespace vorn::test
