/*
 * Checks what a display works out for itself and what becomes of it when something around it
 * changes. Most tests lay out the desk, build a DisplayState straight from the first screen and
 * question it with no manager running; the layout test goes through a started manager, and the
 * last one stops at the facts read from the screens. The look is held in Theme's static flags,
 * which belong to no one state, so a test sets them before it asks for an area.
 */
#include <gtest/gtest.h>

#include "Vorn/theme/RailsWindow.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/ScreenFacts.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

struct DisplayStateTest : ManagerDesk {
    // The display state of the desk's first screen.
    std::unique_ptr<DisplayState> first() {
        // The list has to hold at least one screen, since front() on an empty vector is undefined.
        auto screens = NSScreen::screens();
        return std::make_unique<DisplayState>(screens.front(), "k", screens.front().frame.height());
    }
    // Call this before first(), which takes its screen from the list as it stands at that moment.
    // The drain delivers the change before the test goes on.
    void onlyDisplay(CGRect frame, CGRect visible) {
        DeskDisplay d = display(1, frame);
        d.visible = visible;
        desk->setDisplays({d});
        loop.drain();
    }
};

TEST_F(DisplayStateTest, TheTilingAreaLeavesTheChromeOfEachLook) {
    onlyDisplay(CGRect(0, 0, 1440, 900), CGRect(0, 25, 1440, 800));
    auto state = first();
    EXPECT_EQ(state->visible, CGRect(0, 25, 1440, 800)) << "in desk coordinates";
    struct Case {
        const char* name;
        bool plain, cassette;
        Rect expected;
    };
    // With the visible frame at y 25 and 800 high, the console gives x 150, y 61, 1290 × 752 and
    // the cassette x 52, y 55, 1388 × 766. With both flags set the plain look decides, and the
    // whole visible frame is tiled.
    const Case cases[] = {
        {"console", false, false, Rect{150, 25 + 36, 1440 - 150, 800 - 36 - 12}},
        {"cassette", false, true, Rect{52, 25 + 30, 1440 - 52, 800 - 30 - 4}},
        {"plain wins", true, true, Rect{0, 25, 1440, 800}},
    };
    // One state serves all three looks, so tilingArea() has to read the flags at each call; an
    // area kept from construction would fail from the second case on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Theme::plain = c.plain;
        Theme::cassette = c.cassette;
        EXPECT_EQ(state->tilingArea(), c.expected);
    }
}

TEST_F(DisplayStateTest, AnUltraWideDisplayStartsInMasterCentre) {
    // With the console's insets (150 left, 36 top, 12 bottom) a 1250 × 548 visible frame tiles
    // 1100 × 500: exactly 2.2.
    struct Case {
        double width;
        LayoutKind kind;
    };
    // One point more gives 1101 / 500 = 2.202, so the two cases pin the limit as strict: a ratio
    // of exactly 2.2 still starts in dwindle.
    for (Case c : {Case{1250, LayoutKind::dwindle}, Case{1251, LayoutKind::masterCenter}}) {
        onlyDisplay(CGRect(0, 0, c.width, 600), CGRect(0, 0, c.width, 548));
        auto state = first();
        for (const auto& space : state->spaces) EXPECT_EQ(space->layoutKind, c.kind) << c.width;
    }
}

TEST_F(DisplayStateTest, TheDockStripFollowsTheDocksPreferences) {
    auto state = first();
    const CGRect visible = state->visible;
    struct Case {
        const char* orientation;
        bool autohide;
        bool strip;
    };
    // An orientation that is not known still yields a strip, while "none" yields no pass at all.
    const Case cases[] = {{"bottom", false, true}, {"sideways", false, true}, {"none", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        desk->setDockPreferences(DockPreferences{c.orientation, c.autohide, 48});
        auto pass = state->dockPass();
        ASSERT_EQ(pass.has_value(), c.strip);
        if (!pass) continue;
        // Desk coordinates grow downwards, so maxY is the bottom edge. The strip must start there,
        // with one point of leeway.
        EXPECT_GE(pass->y, visible.maxY() - 1) << "any other text counts as bottom";
    }
}

TEST_F(DisplayStateTest, ArrangesTheCurrentWorkspaceByItsKind) {
    auto state = first();
    EXPECT_TRUE(state->occupied().empty());
    // The ids go straight into the trees with no window record behind them, which is enough
    // because occupied() and arrange() work from the trees.
    state->spaces[0]->tree.insert(1);
    state->spaces[0]->tree.insert(2);
    state->spaces[3]->tree.insert(3);
    EXPECT_EQ(state->occupied(), (std::set<int>{0, 3}));
    Gaps gaps{9, 18};
    // Three tiles exist on the display, but two frames are expected: arrange() lays out the
    // current workspace and leaves the tile on index 3 alone.
    Arrangement dwindle = state->arrange(gaps);
    EXPECT_EQ(dwindle.frames.size(), 2u);
    EXPECT_EQ(dwindle.area, state->tilingArea());
    state->spaces[0]->layoutKind = LayoutKind::masterCenter;
    Arrangement centre = state->arrange(gaps);
    EXPECT_EQ(centre.frames.size(), 2u);
    EXPECT_NE(centre.frames, dwindle.frames);
    state->current = 3;
    EXPECT_EQ(state->arrange(gaps).frames.size(), 1u);
}

TEST_F(DisplayStateTest, SettingTheKindInForceDoesNothing) {
    makeManager();
    // Start-up work has to run out first, or a late pass would be counted against setLayoutKind().
    clock->advance(1);
    loop.drain();
    int passes = wm->passCount();
    wm->setLayoutKind(LayoutKind::dwindle);
    EXPECT_EQ(wm->passCount(), passes);
    EXPECT_EQ(logText().find("layout →"), std::string::npos);
    wm->setLayoutKind(LayoutKind::masterCenter);
    // Nothing is drained between the call and the check, so the pass has to be counted within
    // setLayoutKind() itself.
    EXPECT_EQ(wm->passCount(), passes + 1);
    EXPECT_EQ(wm->displays.begin()->second->currentSpace().layoutKind, LayoutKind::masterCenter);
    EXPECT_NE(logText().find("layout → masterCenter on uuid:UUID-1"), std::string::npos) << logText();
    ASSERT_TRUE(wm->activeTilingArea());
    EXPECT_EQ(*wm->activeTilingArea(), wm->displays.begin()->second->tilingArea());
}

TEST_F(DisplayStateTest, RetiringTakesTheChromeOffScreen) {
    auto state = first();
    state->rails().orderFront();
    // The rails were ordered front directly, so the flag is set by hand to match. retire() must
    // then undo both.
    state->chromeVisible = true;
    state->retire();
    EXPECT_FALSE(state->chromeVisible);
    EXPECT_FALSE(state->rails().isVisible());
}

TEST_F(DisplayStateTest, ScreenFactsReadTheDisplayIdentity) {
    DeskDisplay d = display(7, CGRect(0, 0, 1440, 900));
    // This is the largest unsigned 32-bit value; passed through a signed 32-bit integer it would
    // come out as -1.
    d.serial = 4294967295u;
    DeskDisplay bare = display(8, CGRect(1440, 0, 800, 600));
    // With no number reported, the key falls back to the position in the list, counted from zero:
    // the second screen becomes "ordinal:1".
    bare.reportsNumber = false;
    desk->setDisplays({d, bare});
    loop.drain();
    auto facts = ScreenFacts::current();
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0].displayNumber, 7u);
    EXPECT_EQ(facts[0].serial, 4294967295u);
    EXPECT_EQ(facts[0].uuid, "UUID-7");
    EXPECT_EQ(DisplayIdentity::keys(facts), (std::vector<std::string>{"uuid:UUID-7", "ordinal:1"}));
}

}  // namespace
}  // namespace vorn::test
