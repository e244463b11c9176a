/*
 * Checks which desk or service calls each hotkey action leads to, and when it rebuilds the status
 * menu. The fixture's launch() starts a delegate over a fake desk, perform() or menuAction() sets
 * an action off, and the calls list shows what came of it. Anything the start depends on, such as
 * prepareDesk or trusted, is set before launch(). Calls made during the start are cleared before
 * an action is judged.
 */
#include <gtest/gtest.h>

#include "ShellFixture.h"

namespace vorn {
namespace {

using test::ShellTest;
using A = Hotkeys::Action;

// One action and what must follow from it. An empty calls list means the desk must not be called
// at all, as for toggleMouseFocus, whose effect has a test of its own.
struct Row {
    A action;
    std::vector<std::string> calls;  // the desk's calls (or the side service's)
    bool rebuild;
};

// Every action with a focused window 7, a video tile, and a two-entry catalogue.
std::vector<Row> table() {
    // All rows run in turn on one delegate, so what an action leaves behind is there for the next.
    // Expected values hold for a first press: toggleAlert gives true because nothing has switched
    // it on before. The moves pass 0 for up, 1 for down, 2 for left and 3 for right, and their
    // second bindings give the same calls.
    std::vector<Row> rows{
        {A::toggleLayout, {"toggleLayout()"}, false},
        {A::retile, {"reconcile()", "applyLayout(animated: true)"}, false},
        {A::toggleGaps, {"toggleGaps()"}, false},
        {A::toggleChrome, {"toggleChrome()"}, false},
        {A::focusNext, {"focus(offset: 1)"}, false},
        {A::focusPrev, {"focus(offset: -1)"}, false},
        {A::swapNext, {"swap(offset: 1)"}, false},
        {A::swapPrev, {"swap(offset: -1)"}, false},
        {A::grow, {"resize(by: 0.1)"}, false},
        {A::shrink, {"resize(by: -0.1)"}, false},
        {A::toggleSplit, {"toggleSplit()"}, false},
        {A::toggleMouseFocus, {}, false},
        {A::nextTheme, {"nextTheme()"}, true},
        {A::toggleAlert, {"setAlert(true, owner: nil)"}, false},
        {A::toggleExempt, {"toggleExemptFocused()"}, false},
        {A::summonFloats, {"summonFloats()"}, false},
        {A::videoToggle, {"tvKey()"}, false},
        {A::videoMute, {"video.toggleMute()"}, false},
        {A::videoUp, {"video.adjustVolume(by: 10)"}, false},
        {A::videoDown, {"video.adjustVolume(by: -10)"}, false},
        {A::videoNext, {"video.evaluate(vornNext())"}, false},
        {A::toggleCentre, {"setCentre(7, on: nil)"}, false},
        {A::panel1, {"toggleWebPanel(CLAUDE)"}, true},
        {A::panel2, {"toggleWebPanel(MESSAGES\u00b7G)"}, true},
        {A::closePanel, {"closePanel(7)"}, false},
        {A::wsNext, {"cycleWorkspace(1)"}, false},
        {A::wsPrev, {"cycleWorkspace(-1)"}, false},
        {A::quit, {"terminate"}, false},
        {A::cycleWallpaper, {"wallpaper.cycle()"}, false},
        {A::quickSave, {"saveTileProfile(named: QUICK)"}, true},
        {A::quickRecall, {"recallTileProfile(named: QUICK)"}, false},
        {A::leader, {"keyUX.leader()"}, false},
        {A::cheatSheet, {"keyUX.toggleCheatSheet()"}, false},
        {A::moveLeft, {"moveFocused(2)"}, false},
        {A::moveRight, {"moveFocused(3)"}, false},
        {A::moveUp, {"moveFocused(0)"}, false},
        {A::moveDown, {"moveFocused(1)"}, false},
        {A::find, {"showFind()"}, false},
        {A::bridge, {"toggleBridge()"}, true},
        {A::multiTerm, {"toggleLink(focus: nil)"}, true},
        {A::layoutPicker, {"openLayoutPicker(on: nil, anchor: nil)"}, false},
        {A::messages, {"toggleMessages()"}, true},
        {A::moveLeft2, {"moveFocused(2)"}, false},
        {A::moveRight2, {"moveFocused(3)"}, false},
        {A::moveUp2, {"moveFocused(0)"}, false},
        {A::moveDown2, {"moveFocused(1)"}, false},
        {A::ring, {"ring.press(hold: nil, at: nil)"}, false},
    };
    // The workspace actions are numbered from 101 for switching and from 111 for moving, while
    // workspaces count from 0. For n = 2 that is action 103 with workspace 2, and action 113
    // moving window 7 there.
    for (int n = 0; n < 9; ++n) {
        rows.push_back({A(101 + n), {"switchWorkspace(to: " + std::to_string(n) + ")"}, false});
        rows.push_back({A(111 + n), {"moveWindow(7, toWorkspace: " + std::to_string(n) + ")"}, false});
    }
    return rows;
}

TEST_F(ShellTest, ActionDispatchEveryActionRunsItsOperationAndRebuildsWhereMarked) {
    auto rows = table();
    // The 47 rows written out and 2 × 9 workspace rows make 65. The second count comes from the
    // enum itself, so adding an action fails here until it has a row and both numbers are raised.
    ASSERT_EQ(rows.size(), 65u);
    ASSERT_EQ(Hotkeys::rawCases(A{}).size(), 65u);
    // The table's window 7 and the video calls depend on this state. Without it those actions find
    // no target, as the next test shows.
    prepareDesk = [](test::FakeShellDesk& d) {
        d.focusedWindow = 7;
        d.video = true;
    };
    launch();
    // Quit is a row like the others, so ending the application is turned into a recorded call and
    // the loop can go on.
    delegate->services().terminate = [this] { calls.push_back("terminate"); };
    for (const auto& row : rows) {
        clearCalls();
        // A rebuild puts another menu in place, so comparing the menu held before with the one
        // after shows it without looking at the items.
        auto menuBefore = delegate->statusItem->menu;
        delegate->perform(row.action);
        std::vector<std::string> seen;
        // Calls starting with interim are left out of the comparison. The rest must match the row
        // in number and order.
        for (const auto& c : calls)
            if (c.rfind("interim", 0) != 0) seen.push_back(c);
        EXPECT_EQ(seen, row.calls) << Hotkeys::caseName(row.action);
        EXPECT_EQ(delegate->statusItem->menu != menuBefore, row.rebuild) << Hotkeys::caseName(row.action);
        // The line feed ends the name, so the entry for moveLeft2 cannot pass for that of
        // moveLeft.
        EXPECT_TRUE(logged(" I \u2328 " + std::string(Hotkeys::caseName(row.action)) + "\n")) << Hotkeys::caseName(row.action);
    }
}

// Without a focused window, a video tile or catalogue entries, those rows only log (and rebuild).
TEST_F(ShellTest, ActionDispatchMissingTargetsDoNothingButStillRebuild) {
    launch();
    // One entry is left in the catalogue, so panel1 still has its panel and panel2 has none.
    delegate->webPanelCatalog.resize(1);
    for (A a : {A::toggleCentre, A::closePanel, A::mv3, A::videoMute, A::videoUp, A::videoDown, A::videoNext, A::panel2}) {
        clearCalls();
        auto menuBefore = delegate->statusItem->menu;
        delegate->perform(a);
        EXPECT_TRUE(calls.empty()) << Hotkeys::caseName(a) << ": " << (calls.empty() ? "" : calls[0]);
        // Of these actions panel2 alone rebuilds the menu, although it opens nothing. That matches
        // its mark in the table.
        EXPECT_EQ(delegate->statusItem->menu != menuBefore, a == A::panel2) << Hotkeys::caseName(a);
    }
}

TEST_F(ShellTest, ActionDispatchMouseFocusTwiceReturnsAndLogsEachState) {
    launch();
    delegate->perform(A::toggleMouseFocus);
    delegate->perform(A::toggleMouseFocus);
    std::string text = log();
    // find gives the first place of each text. The focus starts off, so true has to be logged
    // before false; starting from on would turn the order round.
    size_t on = text.find("focus follows mouse: true"), off = text.find("focus follows mouse: false");
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(on, off);
    EXPECT_FALSE(delegate->wm->mouseFocusOn());
}

// Before the grant every action only logs, except quit, which ends the application.
TEST_F(ShellTest, ActionDispatchBeforeTheGrantOnlyQuitActs) {
    // This has to be set before launch(), so that the delegate starts without the grant.
    trusted = false;
    launch();
    clearCalls();
    delegate->perform(A::ws3);
    delegate->perform(A::toggleLayout);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(logged(" I \u2328 ws3\n"));
    // Quit is left with the fixture's own handler here, which counts in terminations instead of
    // adding to calls.
    EXPECT_EQ(terminations, 0);
    // Through the status menu's quit item (tag 28), as a person would.
    ASSERT_TRUE(delegate->statusItem->menu->chooseTag(28));
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(logged(" I \u2328 quit\n"));
}

TEST_F(ShellTest, ActionDispatchMenuTagsNamingNoActionDoNothing) {
    launch();
    clearCalls();
    MenuItem item("x");
    // These tags lie just outside the numbers in use: 1 to 47 for the plain actions, 101 to 109
    // for switching and 111 to 119 for moving.
    for (int tag : {0, 48, 100, 110, 120, -1}) {
        item.tag = tag;
        delegate->menuAction(item);
    }
    EXPECT_TRUE(calls.empty());
    // The same item with a tag in use does act, so it was the number that stopped the others. 103
    // is 101 + 2, hence workspace 2.
    item.tag = 103;
    delegate->menuAction(item);
    EXPECT_EQ(calls, std::vector<std::string>{"switchWorkspace(to: 2)"});
}

}  // namespace
}  // namespace vorn
