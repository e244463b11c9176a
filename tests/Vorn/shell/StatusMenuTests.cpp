/*
 * Checks the status item's menu and its drawn mark. The tests launch the delegate on the fixture's
 * fakes, with desk state brought in through prepareDesk, and compare the menu's text outline with
 * stored files. Where state changes after launch, the golden tests call rebuildMenu before reading
 * the outline. Others open the menu and choose entries, then check the calls the desk recorded or
 * the state it was left in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Platform/files/Paths.h"
#include "Vorn/comms/CommsWatcher.h"
#include "ShellFixture.h"
#include "Vorn/shell/AgentSupportFlow.h"
#include "Vorn/shell/UpdateFlow.h"
#include "VornCore/shell/StatusMark.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using test::ShellTest;
using json = nlohmann::json;

// Compares a menu's text dump with tests/golden/<name>.txt; VORN_UPDATE_GOLDENS=1 rewrites it.
void expectGolden(const std::string& name, const std::string& dump) {
    // Built from the source directory, so the file is found whatever directory the tests run in.
    std::string path = std::string(VORN_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
    // Just the exact value 1 counts. In this mode nothing is compared and the test passes whatever
    // the menu shows, so look at the changed files afterwards.
    if (const char* update = std::getenv("VORN_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    auto golden = readWholeFile(path);
    // A fatal assertion leaves this helper but not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(golden) << "missing golden " << path << "; the dump is:\n" << dump;
    EXPECT_EQ(dump, *golden) << name;
}

TEST_F(ShellTest, StatusMenuWithoutTheDesk) {
    trusted = false;
    launch();
    expectGolden("status-menu-no-desk", delegate->statusItem->menu->outline());
}

// A desk with saved profiles, configured panels, comms on with seen applications and routes, an
// available update, agent notes, the plain look and the low motion level.
TEST_F(ShellTest, StatusMenuWithProfilesPanelsCommsUpdateAndAgentNotes) {
    profiles = {"ALPHA", "beta"};
    developerTools = false;
    UserDefaults::standard().setBool(AgentSupport::consentKey, true);
    UserDefaults::standard().setBool("voice.wake", true);
    prepareDesk = [this](test::FakeShellDesk& d) {
        d.bridge = true;
        d.panels = {"CLAUDE"};
        d.commsWatcher = CommsWatcher::make(UserDefaults::standard(), loop);
        d.commsWatcher->setEnabled(true);
        d.commsWatcher->queue.learn({"Slack", "Mail", "Calendar"});
        // Calendar is learned but gets no route, so the outline covers an application without one
        // beside a muted and a routed one.
        d.commsWatcher->setRoute(CommsRoute::mute, "Slack");
        d.commsWatcher->setRoute(CommsRoute::route, "Mail");
    };
    launch();
    delegate->agentSupport->last() = json::parse(R"({"clients": [{"id": "a", "name": "Claude", "state": "present"},
        {"id": "b", "name": "Cursor", "state": "present"}, {"id": "c", "name": "Zed", "state": "manual"}]})");
    delegate->updates->available = "9.9.9";
    Theme::plain = true;
    PerfStill::setLevel(MotionLevel::low);
    keys->chords[Hotkeys::Action::panel1] = "\u2303\u2325\u2318C";
    // The notes, the update, the look, the motion level and the chord were all set after launch,
    // so the menu has to be built again to show them.
    delegate->rebuildMenu();
    expectGolden("status-menu-desk-full", delegate->statusItem->menu->outline());
    // Found by position, so an entry added above moves it. Claude and Cursor are "present" and
    // named as not connected; Zed is "manual" and left out. The part after the dot comes from
    // developerTools being false.
    auto title = delegate->statusItem->menu->item(3)->title;
    EXPECT_EQ(title, "Agent support\u2026  (Claude, Cursor not connected \u00b7 Developer Tools off)");
}

// No profiles, only built-in panels, comms on but nothing seen yet.
TEST_F(ShellTest, StatusMenuWithNothingSavedAndOnlyBuiltInPanels) {
    prepareDesk = [this](test::FakeShellDesk& d) {
        d.commsWatcher = CommsWatcher::make(UserDefaults::standard(), loop);
        d.commsWatcher->setEnabled(true);
    };
    launch();
    // With nothing but built-ins in the catalogue there is no panel to remove, which is why
    // "Remove panel" must be absent below.
    delegate->webPanelCatalog = WebPanelCatalog::builtIns();
    delegate->rebuildMenu();
    auto menu = delegate->statusItem->menu;
    expectGolden("status-menu-desk-bare", menu->outline());
    auto profiles = menu->itemWithTitle("Profiles")->submenu();
    EXPECT_EQ(profiles->numberOfItems(), 3u) << profiles->outline();
    EXPECT_FALSE(menu->itemWithTitle("Panels")->submenu()->itemWithTitle("Remove panel"));
}

TEST_F(ShellTest, StatusMenuLayoutSubmenuFollowsTheTargetDisplay) {
    prepareDesk = [](test::FakeShellDesk& d) {
        // The two models differ in kind, presets and current choice, so the outline tells which
        // display the submenu was built for.
        d.models["main"] = LayoutModel{LayoutKind::dwindle, {"2|1"}, {"columns", "rows", "grid", "main-stack"}, "rows"};
        d.models["side"] = LayoutModel{LayoutKind::masterCenter, {"1|2|1", "2c|1"}, {"columns"}, "2c|1"};
    };
    launch();
    // The pointer on the second display (bottom-left-origin y), no focused window.
    mouse = CGPoint(1500, 900 - 100);
    auto menu = delegate->statusItem->menu;
    menu->open();
    Menu* layout = menu->openSubmenu("Layout");
    ASSERT_TRUE(layout);
    // x 1500 is past the 1440 width of "main", so the model of "side" is the one listed.
    expectGolden("status-menu-layout-side", layout->outline());
    menu->close();
    // A focused window on the main display wins over the pointer.
    delegate->wm->vornMenuOpen = false;
    // Both lines are needed: without the display entry for window 4, displayOf returns nothing and
    // the focused window names no screen.
    static_cast<test::FakeShellDesk*>(delegate->wm.get())->focusedWindow = 4;
    static_cast<test::FakeShellDesk*>(delegate->wm.get())->windowDisplay[4] = "main";
    menu->open();
    layout = menu->openSubmenu("Layout");
    ASSERT_TRUE(layout);
    EXPECT_NE(layout->outline().find("\u2713 rows"), std::string::npos) << layout->outline();
    // Cleared after the menu is open, so the comparison covers just what the choice causes.
    clearCalls();
    ASSERT_TRUE(layout->choose({"grid"}));
    EXPECT_EQ(calls, std::vector<std::string>{"applyDwindlePreset(grid, on: main)"});
    menu->open();
    layout = menu->openSubmenu("Layout");
    clearCalls();
    ASSERT_TRUE(layout->choose({"MASTER\u00b7C"}));
    // Choosing a kind records no display, while the preset above names the one it applies to.
    EXPECT_EQ(calls, std::vector<std::string>{"setLayoutKind(masterCenter)"});
}

TEST_F(ShellTest, StatusMenuOpenAndCloseTellTheDeskAndNeverShortenQuietTime) {
    launch();
    auto menu = delegate->statusItem->menu;
    clock->set(2000);
    menu->open();
    EXPECT_TRUE(delegate->wm->vornMenuOpen);
    menu->close();
    EXPECT_FALSE(delegate->wm->vornMenuOpen);
    EXPECT_DOUBLE_EQ(delegate->wm->followQuietUntil, 2001);
    // Closing at 2000 asks for quiet until 2001. The later 2010 must survive, so closing may
    // extend the time but not cut it.
    delegate->wm->followQuietUntil = 2010;
    menu->open();
    menu->close();
    EXPECT_DOUBLE_EQ(delegate->wm->followQuietUntil, 2010) << "a longer quiet time stays";
    EXPECT_TRUE(logged(" I VORN menu open\n"));
    EXPECT_TRUE(logged(" I VORN menu closed\n"));
}

struct MarkCase {
    bool plain;
    int workspace;
    int unread;
    std::string text;
};

TEST_F(ShellTest, StatusMenuMarkTextsAndSize) {
    launch();
    // The workspace number appears in the plain look alone, the envelope count in both looks and
    // not at zero: false, 1, 12 gives the count without the 1.
    for (const auto& c : std::vector<MarkCase>{{true, 2, 3, "VORN 2 \u27093"}, {false, 2, 0, "VORN"}, {true, 7, 0, "VORN 7"},
                                               {false, 1, 12, "VORN \u270912"}}) {
        Theme::plain = c.plain;
        delegate->shownWorkspace = c.workspace;
        delegate->unreadTexts = c.unread;
        EXPECT_EQ(delegate->statusMarkText(), c.text);
        delegate->drawStatusMark();
        ASSERT_TRUE(delegate->statusItem->button().image);
        CGSize size = delegate->statusItem->button().image->size();
        EXPECT_GE(size.width, 28);
        EXPECT_DOUBLE_EQ(size.height, 18);
        EXPECT_TRUE(delegate->statusItem->imageIsTemplate);
    }
    // 28 is the least width: a text 10 wide still gets it, while 40.2 comes out as a whole 47.
    EXPECT_DOUBLE_EQ(StatusMark::width(10), 28);
    EXPECT_DOUBLE_EQ(StatusMark::width(40.2), 47);
}

}  // namespace
}  // namespace vorn
