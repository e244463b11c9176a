// The console's slots as the window manager connects them: each slot reaches its call (cards by
// kind, the ask engine, the nav pads, the strip with an armed trade writing a workspace rule), a
// window row's context menu for a tiled and a floating window, and the refresh that hands the bar
// tap the consoles' rectangles and keeps the seam band with the gap scale.
#include <gtest/gtest.h>

#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DeskConsoleWindows.h"
#include "Vorn/console/DeskConsoles.h"
#include "Platform/ui/Menu.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/DeskCards.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"
#include "tests/Vorn/windows/RecordedUserActions.h"

namespace vorn::test {
namespace {

// Stands in for the real cards and writes down each call in order. Only show and close change
// which card is open; the toggles are merely recorded.
struct RecordingCards : DeskCards {
    std::vector<std::string> calls;
    std::optional<std::string> open;
    void toggleWidgets(const Rect&) override { calls.push_back("widgets"); }
    void toggleThermals(const Rect&) override { calls.push_back("thermals"); }
    void toggleAI(const Rect&) override { calls.push_back("ai"); }
    void toggleComms(const Rect&) override { calls.push_back("comms"); }
    void toggleWeather(const Rect&) override { calls.push_back("weather"); }
    // Tells the caller which card is open, so that it can choose between closing and showing.
    std::optional<std::string> showing() const override { return open; }
    // Closing with no card open leaves no entry, so each close in the record belongs to a card
    // that was showing.
    void close() override {
        if (open) calls.push_back("close " + *open);
        open.reset();
    }
    void show(const std::string& kind, double width, const Rect&) override {
        // The width is cut to a whole number to keep the recorded text simple.
        calls.push_back("show " + kind + " " + std::to_string(int(width)));
        open = kind;
    }
};

// A manager with three windows of one application on its desk, a configuration file in the test's
// home and recording cards. The consoles are made only in startManager, so a test must call that
// before it uses the slots.
struct SlotsDesk : ManagerDesk {
    std::shared_ptr<DeskConsoles> consoles;
    std::shared_ptr<RecordingCards> cards = std::make_shared<RecordingCards>();
    AppConfig config{home.path() + "/vorn.toml", loop};
    LogCapture log;
    pid_t editor = 0;
    uint32_t a = 0, b = 0, c = 0;

    void startManager() {
        editor = launch("Editor");
        a = open(editor, CGRect(100, 100, 500, 400), "one");
        b = open(editor, CGRect(300, 200, 500, 400), "two");
        c = open(editor, CGRect(700, 300, 600, 500), "three");
        makeManager();
        // The configuration and the cards are connected before the manager and the consoles start,
        // so both are there from the first pass.
        wm->configService = &config;
        deskConsoleWindows(*wm).cards = cards;
        wm->start();
        consoles = std::make_shared<DeskConsoles>(wm);
        consoles->start();
        // Lets the timers of the start run out, so that the windows have settled before a test
        // looks at them.
        advance(*wm, 0.7);
    }
    DisplayState& first() { return *wm->displays.at(wm->displayOrder.front()); }
    // Fetched anew at each use, so a test does not hold on to the state of a console that has
    // since been replaced.
    ConsoleWindow::State& slots() { return first().console().s; }
};

using ConsoleWiringSlots = SlotsDesk;
using ChromeRefreshTest = SlotsDesk;

TEST_F(ConsoleWiringSlots, EachSlotReachesItsCall) {
    startManager();
    // Cards by kind: a second click closes, another kind replaces.
    slots().onWiFi();
    slots().onWiFi();
    slots().onCPU();
    // With the processor card open, this closes that card first and then shows its own: two
    // entries for one click.
    slots().onWiFi();
    slots().onStardate();
    slots().onSSD();
    slots().onMEM();
    // From here on the slots go to calls of their own. The memory card stays open in the record,
    // as the toggles do not close it.
    slots().onCog();
    slots().onTemp();
    slots().onAI();
    slots().onComms();
    slots().onWeather();
    EXPECT_EQ(cards->calls, (std::vector<std::string>{"show wifi 306", "close wifi", "show cpu 330", "close cpu", "show wifi 306",
                                                      "close wifi", "show cal 336", "close cal", "show vol 330", "close vol",
                                                      "show mem 360", "widgets", "thermals", "ai", "comms", "weather"}));
    int listened = 0;
    // Set after the consoles were connected, so the slot has to look the function up at the click
    // and not keep an earlier one.
    deskConsoleWindows(*wm).askListen = [&] { ++listened; };
    slots().onMic();
    EXPECT_EQ(listened, 1);
    auto actions = std::make_shared<RecordedUserActions>();
    // The recorder would only note a switch; passing it on to the workspaces lets the strip clicks
    // below really change the current one.
    actions->onSwitch = [&](int n) { wm->workspaces->switchWorkspace(n); };
    deskConsoleWindows(*wm).actions = actions;
    // The slot takes the action by its name, which must be turned into the matching hotkey action.
    slots().onDash("toggleGaps");
    EXPECT_EQ(actions->performed, (std::vector<Hotkeys::Action>{Hotkeys::Action::toggleGaps}));

    // The centre pad pins the focused window (master-centre only), and does nothing without focus.
    first().currentSpace().layoutKind = LayoutKind::masterCenter;
    // Focus is removed first, so the pad has no window to pin and the centre must stay empty.
    wm->setFocused(std::nullopt);
    slots().onNav(4);
    EXPECT_TRUE(first().currentSpace().master.centre.empty());
    wm->setFocused(b);
    slots().onNav(4);
    EXPECT_TRUE(first().currentSpace().master.centre.count(b));

    // A strip cell with no armed trade only switches; with one it moves the window there and writes
    // a workspace rule for its application.
    slots().onWorkspace(2);
    // Cells and workspaces count from 0 in the code. The window stays on workspace 0, as only the
    // view moved.
    EXPECT_EQ(first().current, 2);
    EXPECT_EQ(wm->windows.at(a).workspace, 0);
    slots().onWorkspace(0);
    // The trade is armed by hand with the window and the key of its display, after returning to
    // the workspace that holds the window.
    wm->drags->tradeArmed = DeskDrags::TradeArm{a, first().key};
    slots().onWorkspace(4);
    advance(*wm, 0.5);
    EXPECT_EQ(wm->windows.at(a).workspace, 4);
    EXPECT_EQ(first().current, 4);
    // The armed trade is used up by the click, so the next click on the strip only switches again.
    EXPECT_FALSE(wm->drags->tradeArmed);
    // Index 6 is workspace 7 to the user, and both the message and the written rule use the user's
    // number.
    deskConsoleWindows(*wm).assignWorkspace(b, 6);
    EXPECT_EQ(first().console().s.appText->string, "EDITOR \u2192 WORKSPACE 7 \u00B7 ASSIGNED");
    EXPECT_EQ(wm->windows.at(b).workspace, 6);
    // Searches the configuration in effect for a rule with this application's bundle and workspace
    // 7, wherever it stands in the list.
    bool ruled = false;
    for (const auto& rule : config.effective().rules)
        ruled = ruled || (rule.bundle == std::optional<std::string>("com.example.Editor") && rule.action.kind == VornConfig::RuleAction::Kind::workspace &&
                          rule.action.workspace == 7);
    EXPECT_TRUE(ruled);
    // The placement has to take over the new rules at once; comparing the counts shows that none
    // is left out there.
    EXPECT_EQ(wm->placement->rules.size(), config.effective().rules.size());
}

TEST_F(ConsoleWiringSlots, RowMenusOfATiledAndAFloatingWindow) {
    startManager();
    // Index 2 is the entry titled 3, so that one is marked as the window's own place and cannot be
    // chosen.
    wm->workspaces->moveWindow(b, 2);
    auto tiled = deskConsoleWindows(*wm).rowMenu(b, CGPoint{10, 10}, first());
    ASSERT_TRUE(tiled);
    auto workspaces = tiled->itemWithTitle("Move to Workspace")->submenu();
    ASSERT_EQ(workspaces->numberOfItems(), 9u);
    EXPECT_FALSE(workspaces->itemWithTitle("3  (here)")->isEnabled);
    EXPECT_TRUE(workspaces->itemWithTitle("1")->isEnabled);
    EXPECT_TRUE(tiled->itemWithTitle("Trade Places")->isEnabled);
    EXPECT_TRUE(tiled->itemWithTitle("Pin to Centre")->isEnabled);
    tiled->close();
    // An id that belongs to no window gives no menu at all.
    EXPECT_FALSE(deskConsoleWindows(*wm).rowMenu(99999, CGPoint{10, 10}, first()));

    // The window is made floating by hand, which takes two steps: it leaves the layout tree and
    // gets its flag. Doing one without the other would leave the two records at odds.
    first().currentSpace().tree.remove(c);
    wm->windows.at(c).floating = true;
    auto floating = deskConsoleWindows(*wm).rowMenu(c, CGPoint{10, 10}, first());
    auto cells = floating->itemWithTitle("Move to Workspace")->submenu();
    // A floating window has no tile on any workspace, so even the current one is a real choice:
    // picking it would tile the window there.
    for (const auto& item : cells->items()) EXPECT_TRUE(item->isEnabled) << item->title;
    EXPECT_FALSE(floating->itemWithTitle("Trade Places")->isEnabled);
    EXPECT_FALSE(floating->itemWithTitle("Pin to Centre")->isEnabled);
    // Choosing workspace 6 tiles the floating window there and shows it.
    EXPECT_TRUE(floating->choose({"Move to Workspace", "6"}));
    advance(*wm, 0.5);
    EXPECT_FALSE(wm->windows.at(c).floating);
    // The entry titled 6 is index 5.
    EXPECT_EQ(wm->windows.at(c).workspace, 5);
    EXPECT_EQ(first().current, 5);
}

TEST_F(ChromeRefreshTest, SeamBandFollowsGapsAndChromeAndTheTapGetsTheRows) {
    startManager();
    // Lays the windows out first, as the checks on the band need an arrangement to exist.
    wm->applyLayout(first(), false, false);
    ASSERT_TRUE(first().lastArrangement);
    struct Case {
        const char* name;
        GapScale scale;
        bool chrome;
        double band;
    };
    // Half the gap scale gives half the outer gap. With the gaps off or the chrome off the band is
    // 0, the latter even at full gaps.
    const Case cases[] = {{"full", GapScale::full, true, Theme::gapsOuter},
                          {"half", GapScale::half, true, Theme::gapsOuter / 2},
                          {"off", GapScale::off, true, 0},
                          {"chrome off", GapScale::full, false, 0}};
    for (const auto& c : cases) {
        wm->gapScale = c.scale;
        wm->chromeOn = c.chrome;
        // Both settings are changed directly on the manager, so only this call carries them to the
        // console.
        wm->renderChrome(first(), false);
        EXPECT_EQ(slots().bandOuter, c.band) << c.name;
    }
    // The last case left the chrome off; both settings go back before the rows are refreshed.
    wm->gapScale = GapScale::full;
    wm->chromeOn = true;
    // Refreshing the list is what must fill the row rectangles, which are the areas a press on a
    // row is matched against.
    wm->consoleWindows->refreshList(first());
    EXPECT_FALSE(slots().rowHits.empty());
}

}  // namespace
}  // namespace vorn::test
