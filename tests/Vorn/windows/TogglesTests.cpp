// The layout, gap and chrome toggles and keyboard focus stepping along the active workspace.
#include <gtest/gtest.h>

#include "Vorn/windows/MouseFocus.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

struct TogglesTest : ManagerDesk {
    LogCapture log;
    std::vector<WindowID> tiles;

    // Opens the windows under one application, starts the desk and keeps the tile ids in tree
    // order, the order the cases index into. The tests call it first, since the manager and
    // `tiles` are filled here.
    void startWith(int count) {
        pid_t app = launch("Editor");
        for (int i = 0; i < count; ++i) open(app, CGRect(100 + 150 * i, 100, 300, 300));
        startDesk(0.5);
        tiles = wm->displays.begin()->second->currentSpace().tree.ids();
        ASSERT_EQ(int(tiles.size()), count);
    }
};

TEST_F(TogglesTest, FocusStepsAndWraps) {
    startWith(3);
    struct Case {
        const char* name;
        std::optional<int> focusedIndex;
        int offset;
        int expected;
    };
    // An unset focus behaves like index -1 among the three tiles: -1 + 1 gives 0, and -1 - 1 gives
    // -2, which wraps to 1.
    const Case cases[] = {
        {"nothing focused, forward", std::nullopt, 1, 0},
        {"nothing focused, back", std::nullopt, -1, 1},
        {"last wraps to first", 2, 1, 0},
        {"first back to last", 0, -1, 2},
        {"two steps", 0, 2, 2},
    };
    for (const auto& c : cases) {
        wm->setFocused(c.focusedIndex ? std::optional<WindowID>(tiles[size_t(*c.focusedIndex)]) : std::nullopt);
        wm->focus(c.offset);
        EXPECT_EQ(wm->focused, tiles[size_t(c.expected)]) << c.name;
        EXPECT_DOUBLE_EQ(wm->mouseFocus->lastKeyboardFocusAt, loop.now()) << c.name;
    }
    // Away tiles are skipped; with all of them away only the time stamp moves.
    wm->windows.at(tiles[1]).away = true;
    // With tile 1 away, one step from tile 0 lands on tile 2.
    wm->setFocused(tiles[0]);
    wm->focus(1);
    EXPECT_EQ(wm->focused, tiles[2]);
    for (WindowID id : tiles) wm->windows.at(id).away = true;
    wm->setFocused(tiles[0]);
    // The clock moves on before the step, so a stamp left by an earlier focus() cannot pass for a
    // new one.
    clock->advance(1);
    wm->focus(1);
    EXPECT_EQ(wm->focused, tiles[0]);
    EXPECT_DOUBLE_EQ(wm->mouseFocus->lastKeyboardFocusAt, loop.now());
}

TEST_F(TogglesTest, GapsCycleAndLayoutFlips) {
    startWith(2);
    // Empties the log of start-up lines, because the list below is compared as a whole.
    log.take();
    const int passes = wm->passCount();
    // Three toggles make a full round, so the scale ends where it began and the log shows the
    // stops between.
    for (int i = 0; i < 3; ++i) wm->toggleGaps();
    EXPECT_EQ(wm->gapScale, GapScale::full);
    auto lines = log.take();
    EXPECT_EQ(lines, (std::vector<std::string>{"gaps → half", "gaps → off", "gaps → full"}));
    EXPECT_GE(wm->passCount(), passes + 3) << "each toggle lays the desk out";

    // No focus and the pointer nowhere: the main display.
    wm->setFocused(std::nullopt);
    DisplayState& d = *wm->displays.at(wm->displayOrder.front());
    wm->toggleLayout();
    EXPECT_EQ(d.currentSpace().layoutKind, LayoutKind::masterCenter);
    wm->toggleLayout();
    EXPECT_EQ(d.currentSpace().layoutKind, LayoutKind::dwindle);
    EXPECT_EQ(log.count("layout → masterCenter on " + d.key), 1u);
    EXPECT_EQ(log.count("layout → dwindle on " + d.key), 1u);
}

TEST_F(TogglesTest, ChromeFlipsWithoutALayoutPass) {
    startWith(1);
    // Counted after start-up, so that a pass run by either chrome toggle would show as a
    // difference.
    const int passes = wm->passCount();
    wm->toggleChrome();
    EXPECT_FALSE(wm->chromeOn);
    wm->toggleChrome();
    EXPECT_TRUE(wm->chromeOn);
    EXPECT_EQ(wm->passCount(), passes);
}

}  // namespace
}  // namespace vorn::test
