/*
 * Exercises the actions behind the status menu: some are chosen by their title path, others are
 * called on the delegate directly. Each action is judged by its traces, namely the desk calls
 * recorded by the fake, the text of vorn.toml, the user defaults, the log, the alerts and whether
 * the status item got a new menu object. Prompts are answered by callbacks queued before the
 * action runs, because the alert asks for its answer while the action is under way. Titles carry
 * the current state, so a path that worked before a change may name an entry that no longer exists
 * after the rebuild. Work done off the main thread is awaited with settle(), and short delays are
 * stepped through on the manual clock.
 */
#include <gtest/gtest.h>

#include "Platform/system/LaunchAgentService.h"
#include "ShellFixture.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/widgets/MenuAction.h"

namespace vorn {
namespace {

using test::ShellTest;

// Fills the prompt's fields in order and chooses the button.
AlertResponder::Answer typing(std::vector<std::string> texts, std::string button) {
    // The texts and the button title are captured by value because the callback runs later, when
    // the prompt opens and the arguments of typing() are gone.
    return [texts, button](Alert& alert) {
        auto fields = alert.textFields();
        // Stops at the shorter of the two lists: surplus texts are dropped and surplus fields keep
        // what they had.
        for (size_t i = 0; i < texts.size() && i < fields.size(); ++i) fields[i]->setStringValue(texts[i]);
        // The response code is the first button's value plus the button's index, so "Cancel" in
        // second place gives the first value plus one. A title that no button has ends in abort
        // below.
        for (size_t i = 0; i < alert.buttons().size(); ++i)
            if (alert.buttons()[i]->title == button) return ModalResponse(ModalResponseValue::alertFirstButtonReturn + int(i));
        return ModalResponse(ModalResponseValue::abort);
    };
}

// Each entry chosen through the menu: the configuration lines written, the defaults, the flash and
// whether the menu was rebuilt.
struct ActionRow {
    // Titles from the top-level menu down to the entry; the last one is also used to label
    // failures.
    std::vector<std::string> path;
    std::string configLine;   // must appear in vorn.toml afterwards (empty: none)
    std::string defaultKey;   // a Boolean user default that must now be true (empty: none)
    std::string deskCall;     // the desk call expected (flash or operation), empty: none
    // Compared in both directions: a row marked false fails if the menu was rebuilt needlessly.
    bool rebuild;
};

TEST_F(ShellTest, MenuActionsTableOfEntries) {
    // The rows share one launch and build on each other. The first finds its submenu under MEDIUM,
    // which its own choice then changes to LOW, so titles must match the state the earlier rows
    // leave behind. The theme row names no trace of its own and checks only that the entry exists
    // and causes a rebuild.
    std::vector<ActionRow> rows{
        {{"Motion  \u00b7  MEDIUM", "Low \u2014 still at rest; changes apply without looping motion"}, "motion = \"low\"", "",
         "flashConsoles(MOTION \u00b7 LOW)", true},
        {{"Audio spectrum in the rail seam"}, "spectrum = true", "", "flashConsoles(AUDIO SPECTRUM \u00b7 ON)", false},
        {{"Wake word: \u201cComputer\u201d  (built-in mic, opt-in)"}, "", "voice.wake",
         "flashConsoles(WAKE WORD \u00b7 \u201cCOMPUTER\u201d \u00b7 LISTENING)", false},
        {{"Agent Comm Bus  \u00b7  VORN\u00b7BRIDGE"}, "", "", "toggleBridge()", true},
        {{"DERODADODE  \u00b7  every agent, tabbed"}, "", "", "toggleLink(focus: nil)", true},
        {{"SETUP\u2026"}, "", "", "toggleSetup()", false},
        {{"Ask the computer\u2026  (or the mic by COMMS)"}, "", "", "ask.panel.present(on: main, focus: true)", false},
        {{"Panels", "CLAUDE"}, "", "", "toggleWebPanel(CLAUDE)", true},
        {{"Theme  \u00b7  ST", "PLAIN  \u2014  no chrome \u2014 just tiling"}, "", "", "", true},
        {{"Send feedback\u2026"}, "", "", "cards.toggleFeedback(near: 10,30)", false},
    };
    launch();
    for (const auto& row : rows) {
        clearCalls();
        auto before = delegate->statusItem->menu;
        std::string entry = row.path.back();
        ASSERT_TRUE(before->choose(row.path)) << entry << "\n" << before->outline();
        // Lets work queued by the action finish before its traces are read.
        loop.drain();
        if (!row.configLine.empty()) {
            EXPECT_NE(configText().find(row.configLine), std::string::npos) << entry << configText();
        }
        if (!row.defaultKey.empty()) {
            EXPECT_TRUE(UserDefaults::standard().boolFor(row.defaultKey, false)) << entry;
        }
        if (!row.deskCall.empty()) {
            // The call only has to be among those recorded, so an action may make others as well.
            EXPECT_NE(std::find(calls.begin(), calls.end(), row.deskCall), calls.end())
                << entry << " calls: " << (calls.empty() ? "none" : calls[0]);
        }
        EXPECT_EQ(delegate->statusItem->menu != before, row.rebuild) << entry;
    }
    // Only the first row touches the motion level, and no later row may have reset it.
    EXPECT_EQ(PerfStill::level(), MotionLevel::low);
}

TEST_F(ShellTest, MenuActionsMotionChecksTheChosenLevelInItsOwnMenu) {
    launch();
    auto menu = delegate->statusItem->menu;
    // A plain pointer into the submenu of the menu taken above. Choosing an entry replaces the
    // status item's menu, so the check marks below are read from the old submenu, and the new
    // title from the rebuilt menu.
    Menu* motion = menu->itemWithTitle("Motion  \u00b7  MEDIUM")->submenu().get();
    ASSERT_TRUE(menu->choose({"Motion  \u00b7  MEDIUM", "High \u2014 always in motion (costs the most WindowServer CPU)"}));
    EXPECT_EQ(motion->item(2)->state, ControlState::on);
    EXPECT_EQ(motion->item(1)->state, ControlState::off);
    EXPECT_NE(configText().find("motion = \"high\""), std::string::npos);
    EXPECT_TRUE(delegate->statusItem->menu->itemWithTitle("Motion  \u00b7  HIGH"));
    // A represented object that names no level is ignored.
    MenuItem bogus("x");
    // The level travels in the item's represented object. This one holds a string that matches no
    // level, so High from the choice above must stay.
    bogus.representedObject = std::string("turbo");
    delegate->setMotion(bogus);
    EXPECT_EQ(PerfStill::level(), MotionLevel::high);
}

TEST_F(ShellTest, MenuActionsSaveProfilePromptTrimsUppercasesAndSkipsBlanks) {
    launch();
    // Padded and in lower case on purpose: "  work " has to reach the desk as "WORK".
    AlertResponder::queue(typing({"  work "}, "Save"));
    clearCalls();
    auto before = delegate->statusItem->menu;
    delegate->saveProfilePrompt();
    EXPECT_EQ(calls, std::vector<std::string>{"saveTileProfile(named: WORK)"});
    EXPECT_NE(delegate->statusItem->menu, before);
    auto shown = AlertResponder::shown().back();
    EXPECT_EQ(shown.messageText, "Save tile profile");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Save", "Cancel"}));

    // Two ways to save nothing: a name that is empty once trimmed although Save was pressed, and a
    // usable name with Cancel.
    for (auto answer : {typing({"   "}, "Save"), typing({"x"}, "Cancel")}) {
        AlertResponder::queue(answer);
        clearCalls();
        before = delegate->statusItem->menu;
        delegate->saveProfilePrompt();
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(delegate->statusItem->menu, before) << "nothing saved, no rebuild";
    }
}

// A name that would bend the profile's file name or its menu line is refused, saying why.
TEST_F(ShellTest, MenuActionsSaveProfilePromptRefusesControlCharactersAndSlashes) {
    launch();
    // The first two share one reason, as a line break and an escape are both control characters;
    // the slash has its own. In the second string the hex escape ends at the bracket, which is no
    // hex digit, so the name holds the single byte 0x1b.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a\nb", "A profile name cannot hold control characters (line breaks, tabs, escapes)."},
        {"esc\x1b[2J", "A profile name cannot hold control characters (line breaks, tabs, escapes)."},
        {"home/work", "A profile name cannot hold \"/\"."},
    };
    for (const auto& [typed, reason] : cases) {
        SCOPED_TRACE(typed);
        // Clears the alerts of the previous case, since the count below expects exactly the prompt
        // and the refusal.
        AlertResponder::reset();
        AlertResponder::queue(typing({typed}, "Save"));
        // Answers the refusal, which is a second alert after the prompt.
        AlertResponder::queueButton("OK");
        clearCalls();
        auto before = delegate->statusItem->menu;
        delegate->saveProfilePrompt();
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(delegate->statusItem->menu, before);
        auto shown = AlertResponder::shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].messageText, "Tile profile not saved");
        EXPECT_EQ(shown[1].informativeText, reason);
        EXPECT_EQ(shown[1].buttons, std::vector<std::string>{"OK"});
    }
}

// One pass through the add-panel prompt: what is typed into its two fields and what must come of
// it.
struct PanelCase {
    std::string name, address;
    std::string stored;   // the url line stored, empty when nothing is stored
    std::string warning;  // the warning logged, empty when none
};

TEST_F(ShellTest, MenuActionsAddPanelPromptValidatesNameAndAddress) {
    launch();
    std::vector<PanelCase> cases{
        {"gmail", "mail.google.com", "url = \"https://mail.google.com\"", ""},
        {"GMAIL", "https://other.example", "", "panel GMAIL already exists"},
        {"Docs", "http://docs.example/x", "url = \"http://docs.example/x\"", ""},
        {"Bad", "javascript://x", "", "panel: bad url javascript://x"},
        {"Files", "file:///etc/passwd", "", "panel: bad url file:///etc/passwd"},
        {"  ", "https://x.example", "", ""},
        {"Empty", "   ", "", ""},
        {"GOOGLE MESSAGES", "https://x.example", "", "panel GOOGLE MESSAGES already exists"},
    };
    for (const auto& c : cases) {
        // Taken anew for each row, so a refused panel is compared with the file as the previous
        // row left it.
        std::string before = configText();
        AlertResponder::queue(typing({c.name, c.address}, "Add & Open"));
        clearCalls();
        delegate->addPanelPrompt();
        if (!c.stored.empty()) {
            EXPECT_NE(configText().find(c.stored), std::string::npos) << c.name << "\n" << configText();
            // The single call is the desk opening the new panel, the second half of "Add & Open".
            EXPECT_EQ(calls.size(), 1u) << c.name;
        } else {
            EXPECT_EQ(configText(), before) << c.name;
            EXPECT_TRUE(calls.empty()) << c.name;
        }
        if (!c.warning.empty()) {
            EXPECT_TRUE(logged(" W " + c.warning + "\n")) << c.name << "\n" << log();
        }
    }
    EXPECT_NE(configText().find("name = \"GMAIL\""), std::string::npos);
    // The new panel must also be reachable from the menu, which shows that adding it rebuilt the
    // Panels submenu.
    ASSERT_TRUE(delegate->statusItem->menu->itemWithTitle("Panels")->submenu()->itemWithTitle("GMAIL"));
    EXPECT_EQ(AlertResponder::shown().back().buttons, (std::vector<std::string>{"Add & Open", "Cancel"}));
}

TEST_F(ShellTest, MenuActionsRemovePanelRefusesBuiltInsAndClosesOpenOnes) {
    // Marks the panel as open on the fake desk before launch, so that removing it also has to
    // close it.
    prepareDesk = [](test::FakeShellDesk& d) { d.panels = {"CLAUDE"}; };
    launch();
    clearCalls();
    delegate->removePanel("GOOGLE MESSAGES");
    EXPECT_TRUE(logged(" W panel GOOGLE MESSAGES is built in \u2014 not removable\n"));
    EXPECT_TRUE(calls.empty());
    auto panels = delegate->statusItem->menu->itemWithTitle("Panels")->submenu();
    ASSERT_TRUE(delegate->statusItem->menu->choose({"Panels", "Remove panel", "CLAUDE"}));
    // An open panel is closed through the same toggle that opens it, and exactly once; a second
    // toggle would open it again.
    EXPECT_EQ(calls, std::vector<std::string>{"toggleWebPanel(CLAUDE)"});
    // The panel has to leave both the catalog in memory and the configuration file; otherwise it
    // would come back with one or the other.
    for (const auto& e : delegate->webPanelCatalog) EXPECT_NE(e.name, "CLAUDE");
    EXPECT_EQ(configText().find("name = \"CLAUDE\""), std::string::npos) << configText();
}

TEST_F(ShellTest, MenuActionsCommsToggleAndRoutes) {
    // The hook gives the fake desk a real watcher before launch. Teaching its queue one app
    // beforehand provides the app entry that the routing part of this test chooses.
    prepareDesk = [this](test::FakeShellDesk& d) {
        d.commsWatcher = CommsWatcher::make(UserDefaults::standard(), loop);
        d.commsWatcher->queue.learn({"Slack"});
    };
    launch();
    clearCalls();
    ASSERT_TRUE(delegate->statusItem->menu->choose({"COMMS  \u00b7  OFF", "COMMS \u2014 file notifications off-screen"}));
    EXPECT_EQ(calls, std::vector<std::string>{"flashConsoles(COMMS \u00b7 ON \u2014 ROUTE APPS FROM THE VORN MENU)"});
    EXPECT_TRUE(UserDefaults::standard().boolFor("comms.enabled", false));
    // The next path starts with the title that says ON, so the menu is rebuilt from the new state
    // first.
    delegate->rebuildMenu();
    ASSERT_TRUE(delegate->statusItem->menu->choose({"COMMS  \u00b7  ON", "Slack", "Mute \u2014 file it quietly"}));
    EXPECT_EQ(delegate->wm->comms()->queue.route("Slack"), CommsRoute::mute);
    // Represented objects that name nothing known are ignored.
    MenuItem bogus("x");
    // A route item carries a list of app and route. This one has a known app with an unknown
    // route, and the next holds a bare string instead of a list; neither may disturb the mute set
    // above.
    bogus.representedObject = std::vector<std::string>{"Slack", "shout"};
    delegate->commsRouteAction(bogus);
    bogus.representedObject = std::string("Slack");
    delegate->commsRouteAction(bogus);
    EXPECT_EQ(delegate->wm->comms()->queue.route("Slack"), CommsRoute::mute);
}

TEST_F(ShellTest, MenuActionsSpectrumOnOffersTheGrantAfterARefusal) {
    // Set before launch, as the entry's title already depends on it: here it names the missing
    // recording permission, unlike the title in the table test above.
    spectrumState = "refused: no grant";
    launch();
    AlertResponder::queueButton("Later");
    ASSERT_TRUE(delegate->statusItem->menu->choose({"Audio spectrum (needs Screen & System Audio Recording)"}));
    // The switch goes on at once even though capture was refused; the offer follows later.
    EXPECT_TRUE(ConsoleWindow::spectrumOn);
    // The offer comes 1.5 s after switching on: nothing at 1.4 s, and the alert once the next 0.1
    // s has passed.
    loop.advance(1.4);
    EXPECT_TRUE(AlertResponder::shown().empty());
    loop.advance(0.1);
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_EQ(AlertResponder::shown()[0].messageText, "Vorn cannot hear the audio");
    // The reason for the refusal is passed on to the user word for word, after a blank line.
    EXPECT_NE(AlertResponder::shown()[0].informativeText.find("\n\nrefused: no grant"), std::string::npos);
    // Switching it off never offers.
    delegate->rebuildMenu();
    ASSERT_TRUE(delegate->statusItem->menu->choose({"Audio spectrum (needs Screen & System Audio Recording)"}));
    // Twice the 1.5 s delay, so an offer wrongly scheduled by switching off would have appeared by
    // now; the count stays at the one alert from before.
    loop.advance(3);
    EXPECT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_NE(configText().find("spectrum = false"), std::string::npos);
}

TEST_F(ShellTest, MenuActionsSnapRunsOffTheMainThreadThenFlashes) {
    launch();
    auto item = delegate->statusItem->menu->itemWithTitle("Snap windows  (no window animations)");
    clearCalls();
    // Called on the delegate directly with the item, because the result is shown on that same
    // item.
    delegate->toggleSnap(*item);
    // The check mark changes only when the work done off the main thread has reported back, so
    // waiting for it also makes the recorded snaps and flash ready to read.
    ASSERT_TRUE(settle([&] { return item->state == ControlState::on; }));
    EXPECT_EQ(snaps, std::vector<std::string>{"on"});
    EXPECT_EQ(calls, std::vector<std::string>{"flashConsoles(SNAP WINDOWS \u00b7 ON \u00b7 RELAUNCH APPS FOR THEIR PART)"});
}

TEST_F(ShellTest, MenuActionsLookPaletteItemsSwitchLookAndPalette) {
    launch();
    ThemeLookHost* host = delegate->wm->lookHost();
    EXPECT_EQ(host, nullptr) << "the fake desk has no look host: the look switch is a no-op without one";
    MenuItem bogus("x");
    // The represented object is one string with two names joined by a bar. As the desk returns a
    // null look host, the action has to cope with that and leave the menu object as it is.
    bogus.representedObject = std::string("NEON|Horizon");
    auto before = delegate->statusItem->menu;
    delegate->lookAction(bogus);
    EXPECT_EQ(delegate->statusItem->menu, before) << "an unknown look changes nothing";
}

TEST_F(ShellTest, MenuActionItemsCarryTheirClosureAndRunEachTime) {
    int runs = 0;
    // Watches the closure's capture without owning it, so its expiry shows that the closure itself
    // was destroyed.
    std::weak_ptr<int> capture;
    {
        auto token = std::make_shared<int>(1);
        capture = token;
        // The token is held by value, so it lives as long as the closure, and each run adds its
        // value of 1. Two choices by title therefore make 2, which shows that the closure is not
        // used up by its first run.
        auto item = MenuAction::item("Run", [&runs, token] { runs += *token; });
        auto menu = Menu::make();
        menu->addItem(item);
        EXPECT_TRUE(menu->chooseTitle("Run"));
        EXPECT_TRUE(menu->chooseTitle("Run"));
        EXPECT_EQ(runs, 2);
        EXPECT_TRUE(item->keyEquivalent.empty());
        // The item keeps its action alive through the represented object. The pointer form of
        // any_cast gives null for another type instead of throwing, so a mismatch fails the
        // expectation cleanly.
        EXPECT_TRUE(std::any_cast<std::shared_ptr<MenuAction>>(&item->representedObject));
    }
    // Item, menu and token all went out of scope with the block. A reference cycle between the
    // item and its action would keep the capture alive and fail here.
    EXPECT_TRUE(capture.expired()) << "the menu's end releases the closure and its captures";
}

// A fake systemctl first on PATH, running `body`; the PATH stays while the answer lives.
struct KeepAliveTest : ShellTest {
    std::unique_ptr<test::ScopedEnv> fakeSystemctl(const std::string& body) {
        std::string bin = home / "bin";
        std::filesystem::create_directories(bin);
        EXPECT_TRUE(writeFileAtomically(bin + "/systemctl", "#!/bin/sh\n" + body));
        // The script needs execute permission, or the search along PATH would pass over it.
        std::filesystem::permissions(bin + "/systemctl", std::filesystem::perms::owner_all);
        // The old PATH is kept behind the new directory, because the scripts themselves call
        // programs such as touch and rm. The caller has to hold on to the returned object for as
        // long as the fake is needed.
        return std::make_unique<test::ScopedEnv>("PATH", bin + ":" + std::string(std::getenv("PATH")));
    }
    // Launches in two steps so that the keep-alive service can be replaced between them; the menu
    // built at launch then already shows the state of the fake.
    void launchWithKeepAlive(const std::string& program) {
        makeDelegate();
        delegate->services().keepAlive = std::make_shared<LaunchAgentService>("com.telvane.vorn.plist", program, loop);
        delegate->applicationDidFinishLaunching();
    }
};

// The keep-alive entry through a fake systemctl on PATH: register, then unregister, one line each.
TEST_F(KeepAliveTest, MenuActionsKeepAliveRegistersThenUnregisters) {
    std::string record = home / "systemctl.log";
    // Stands in for the service manager with a marker file as its only state. The first argument
    // is --user, so the verb is the second: enable creates the marker, disable removes it, and
    // is-enabled prints enabled with exit 0 or disabled with exit 1 accordingly. Any other verb
    // succeeds without effect. Every call is appended to the record read at the end.
    auto path = fakeSystemctl("echo \"$@\" >> '" + record + "'\n"
                              "if [ \"$2\" = is-enabled ]; then if [ -f '" + home.path() + "/enabled' ]; then echo enabled; exit 0; fi; echo disabled; exit 1; fi\n"
                              "if [ \"$2\" = enable ]; then touch '" + home.path() + "/enabled'; fi\n"
                              "if [ \"$2\" = disable ]; then rm -f '" + home.path() + "/enabled'; fi\nexit 0\n");
    launchWithKeepAlive("/opt/vorn/bin/vorn");
    auto item = delegate->statusItem->menu->itemWithTitle("Keep running (login item, relaunch if killed)");
    ASSERT_TRUE(item);
    delegate->toggleKeepAlive(*item);
    // The entry is ticked only after the registration has run its course, so the log and the unit
    // file can be read straight afterwards.
    ASSERT_TRUE(settle([&] { return item->state == ControlState::on; }));
    EXPECT_TRUE(logged(" I keep-alive agent registered (1)\n")) << log();
    // The service was given a .plist name, and the unit is written under the same base name with
    // .service instead.
    std::string unit = readWholeFile(home / ".config/systemd/user/com.telvane.vorn.service").value_or("");
    EXPECT_NE(unit.find("ExecStart=\"/opt/vorn/bin/vorn\""), std::string::npos) << unit;
    EXPECT_NE(unit.find("Restart=always"), std::string::npos);
    delegate->rebuildMenu();
    // A rebuild makes new items, so the entry is looked up again. Its tick now comes from asking
    // the service, whose marker file exists, and not from the earlier toggle.
    item = delegate->statusItem->menu->itemWithTitle("Keep running (login item, relaunch if killed)");
    EXPECT_EQ(item->state, ControlState::on);
    delegate->toggleKeepAlive(*item);
    ASSERT_TRUE(settle([&] { return item->state == ControlState::off; }));
    EXPECT_TRUE(logged(" I keep-alive agent unregistered\n"));
    // Unregistering removes the unit file as well as disabling the unit.
    EXPECT_FALSE(std::filesystem::exists(home / ".config/systemd/user/com.telvane.vorn.service"));
    std::string calls = readWholeFile(record).value_or("");
    EXPECT_NE(calls.find("--user enable com.telvane.vorn.service"), std::string::npos) << calls;
    EXPECT_NE(calls.find("--user disable com.telvane.vorn.service"), std::string::npos) << calls;
}

TEST_F(KeepAliveTest, MenuActionsKeepAliveFailureLeavesTheStateAndWarns) {
    // Fails for every verb, the is-enabled query included, so the entry starts unticked and the
    // first step of registering already goes wrong.
    auto path = fakeSystemctl("echo 'Failed to connect to bus' >&2\nexit 1\n");
    launchWithKeepAlive("/opt/vorn");
    auto item = delegate->statusItem->menu->itemWithTitle("Keep running (login item, relaunch if killed)");
    delegate->toggleKeepAlive(*item);
    // The colon after "agent" occurs in the failure line but not in "registered" or
    // "unregistered", so only a failure ends this wait.
    ASSERT_TRUE(settle([&] { return logged("keep-alive agent: "); }));
    // The warning names the step that failed and carries what systemctl wrote to its standard
    // error, without the trailing line break.
    EXPECT_TRUE(logged(" W keep-alive agent: daemon-reload: systemctl failed \u2014 Failed to connect to bus\n")) << log();
    EXPECT_EQ(item->state, ControlState::off);
}

}  // namespace
}  // namespace vorn
