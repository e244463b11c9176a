// Discovery and observation on desks built in code, with a manual clock and the log lines read back.
#include <gtest/gtest.h>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/system/Processes.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskDormancy.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

// Builds on the started manager: `managed`, `tiled` and `settle` go through `wm`, so
// `startManager` must run before them. Applications and windows made before it are found by the
// discovery at the start; those made after it reach the manager as notifications, which are taken
// in during a later `settle`. Many scenarios depend on which of the two ways a window comes in.
struct ObservationDesk : ManagerDesk {
    LogCapture log;

    // `before` is handed the manager so that rules and exempt bundles are in place when the
    // windows already open are judged. Setting them after this call would leave those windows
    // placed without them.
    void startManager(std::function<void(WindowManager&)> before = nullptr) { startDesk(0.1, before); }
    // Lets the manager hear the desk and settle (actors idle, the loop drained, time moved on).
    void settle(double seconds = 0.1) { advance(*wm, seconds); }
    bool managed(uint32_t id) const { return wm->windows.count(id) > 0; }
    // Searches the trees of all spaces on all displays, so a window parked on a workspace that is
    // not shown still counts as tiled. It does not look at `wm->windows`, which lets a test notice
    // a tree that still holds a window whose record is gone.
    bool tiled(uint32_t id) const {
        for (auto& [key, display] : wm->displays)
            for (auto& space : display->spaces)
                if (space->tree.contains(id)) return true;
        return false;
    }
    // `shape` runs after the defaults are filled in and before the desk opens the window, so it
    // can override any of them, and `nullptr` means a plain window. If the desk opens none, the
    // result is 0 rather than an error, and the failure shows up later as an unmanaged id.
    uint32_t openWith(pid_t pid, CGRect frame, std::function<void(DeskWindow&)> shape) {
        DeskWindow w;
        w.pid = pid;
        w.bounds = frame;
        w.title = "Untitled";
        if (shape) shape(w);
        return desk->openWindow(w).value_or(0);
    }
    // The bundle is derived from the name before `shape` runs, so a bundle set there wins. Policy
    // and process id can be set here too, which the plain `launch` does not offer.
    pid_t launchWith(const std::string& name, std::function<void(DeskApplication&)> shape) {
        DeskApplication app;
        app.name = name;
        app.bundle = "com.example." + name;
        if (shape) shape(app);
        return desk->launch(app);
    }
    std::string id(uint32_t number) const { return std::to_string(number); }
};

// What a scenario expects once it ran: windows managed (tiled or floating) or not, and log lines
// that must or must not have been written.
struct Expect {
    // Scenarios fill this struct by position, so the order tiled, floating, unmanaged, lines,
    // absent is part of their meaning. Swapping two fields of the same type would still compile
    // and quietly turn an expectation into another one.
    std::vector<uint32_t> tiled;
    std::vector<uint32_t> floating;
    // Held to two checks: no record in the manager and no place in a tree. A window that is
    // recorded but deliberately not inserted fits none of the three id lists and has to be checked
    // inside its scenario.
    std::vector<uint32_t> unmanaged;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
};

// The expectation is returned by `run` instead of being stored beside it, because window numbers
// and the log lines that contain them are known only once the desk has opened the windows.
struct Scenario {
    const char* name;
    std::function<Expect(ObservationDesk&)> run;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Scenario`. Without it a parameter would be printed as raw bytes in test listings and failures.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. The scenario lambdas capture nothing: whatever they change lies in the fixture passed in,
// which is new for each test, so they can run in any order or alone.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> table = {
        {"AccessoryApplicationsAndThisProcessAreSkipped",
         [](ObservationDesk& t) {
             uint32_t accessory = t.openWith(t.launchWith("Helper", [](DeskApplication& a) { a.policy = ActivationPolicy::Accessory; }),
                                             CGRect(50, 50, 400, 300), nullptr);
             // This application is regular in policy and differs from the others by carrying the
             // process id of the test itself, so the id is what makes the manager skip it.
             uint32_t self = t.openWith(t.launchWith("Self", [&](DeskApplication& a) { a.pid = Processes::currentID(); }),
                                        CGRect(60, 60, 400, 300), nullptr);
             uint32_t regular = t.open(t.launch("Editor"), CGRect(100, 100, 500, 400));
             t.startManager();
             return Expect{{regular}, {}, {accessory, self}, {"+ Editor #" + t.id(regular) + " 100,100 500×400"}, {}};
         }},
        {"HiddenApplicationsKeepTheirObserverButNoWindows",
         [](ObservationDesk& t) {
             pid_t hidden = t.launch("Hidden");
             uint32_t w = t.open(hidden, CGRect(100, 100, 500, 400));
             t.desk->hide(hidden);
             t.startManager();
             // The application is watched although none of its windows is taken. The absent "+
             // Hidden #" line adds that the window was never added, which the final state alone
             // could not tell from added and removed again.
             EXPECT_TRUE(t.wm->observation->observers.count(hidden));
             return Expect{{}, {}, {w}, {}, {"+ Hidden #"}};
         }},
        {"ProbeFiltersRefuseDialogsMinimisedFullScreenTinyAndButtonlessWindows",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Editor");
             uint32_t dialog = t.openWith(app, CGRect(100, 100, 400, 300), [](DeskWindow& w) { w.subrole = "AXDialog"; });
             uint32_t minimised = t.openWith(app, CGRect(100, 100, 400, 300), [](DeskWindow& w) { w.minimized = true; });
             uint32_t full = t.openWith(app, CGRect(0, 0, 1440, 900), [](DeskWindow& w) { w.fullScreen = true; });
             // Both this window and the next are 60 high, so width decides: 79 is refused and 80 ×
             // 60 is accepted, which makes the lower bound inclusive.
             uint32_t narrow = t.openWith(app, CGRect(100, 100, 79, 60), nullptr);
             uint32_t smallest = t.openWith(app, CGRect(300, 100, 80, 60), nullptr);
             uint32_t bare = t.openWith(app, CGRect(100, 100, 400, 300), [](DeskWindow& w) { w.buttons = 0; });
             // One title bar button is enough to be managed; the window before it, with none, is
             // refused. The frame is the same size, so the buttons make the difference.
             uint32_t zoomOnly = t.openWith(app, CGRect(500, 300, 400, 300), [](DeskWindow& w) { w.buttons = ZoomButton; });
             t.startManager();
             return Expect{{smallest, zoomOnly}, {}, {dialog, minimised, full, narrow, bare}, {}, {}};
         }},
        {"WithoutThePrivateCallNoWindowIsManaged",
         [](ObservationDesk& t) {
             // Switched off before the start, so the very first discovery runs without the call.
             // The window itself is the ordinary one that other scenarios see managed.
             t.desk->setPrivateWindowCall(false);
             uint32_t w = t.open(t.launch("Editor"), CGRect(100, 100, 500, 400));
             t.startManager();
             return Expect{{}, {}, {w}, {}, {"+ Editor"}};
         }},
        {"AWindowShownLateIsManagedOnTheOneRetry",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Editor");
             t.startManager();
             uint32_t w = t.openWith(app, CGRect(100, 100, 500, 400), [](DeskWindow& w) { w.appearAfter = 0.3; });
             // The window shows at 0.3 s but is still unmanaged at 0.45 s, so becoming visible
             // does not by itself bring it in. It is managed by 0.65 s, which puts the retry
             // between those two times.
             t.settle(0.45);
             EXPECT_FALSE(t.managed(w)) << "not on screen at the first look";
             t.settle(0.2);
             return Expect{{w}, {}, {}, {"+ Editor #" + t.id(w)}, {}};
         }},
        {"AWindowShownTooLateForTheRetryIsNotPickedUp",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Editor");
             t.startManager();
             // The health pass's rediscovery would take it up 2 s on; this is about the retry alone.
             t.loop.cancel(t.wm->reconcileTimer);
             // Showing at 0.7 s is later than the retry, which the scenario before this one places
             // before 0.65 s. The 2 s wait afterwards proves that no second retry follows.
             uint32_t w = t.openWith(app, CGRect(100, 100, 500, 400), [](DeskWindow& w) { w.appearAfter = 0.7; });
             t.settle(2);
             return Expect{{}, {}, {w}, {}, {"+ Editor #" + t.id(w)}};
         }},
        {"MinimiseAndRestoreWithinTheQuietTimeBringsItBack",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Editor");
             uint32_t w = t.open(app, CGRect(100, 100, 500, 400));
             t.startManager();
             // Minimising removes the record and stamps `minimisedAt`. The restore follows 0.2 s
             // later, while that stamp would still make a rediscovery refuse the window, so the
             // restore has to clear it; the absent "went to the Dock" line shows that the refusal
             // was not met.
             t.desk->setMinimized(w, true);
             t.settle(0.2);
             EXPECT_FALSE(t.managed(w));
             EXPECT_TRUE(t.wm->minimisedAt.count(w));
             t.desk->setMinimized(w, false);
             t.settle(0.2);
             EXPECT_FALSE(t.wm->minimisedAt.count(w)) << "deminiaturising clears the minimise time";
             return Expect{{w}, {}, {}, {"- Editor #" + t.id(w)}, {"went to the Dock"}};
         }},
        {"ARediscoveryWithinTheQuietTimeRefusesAJustMinimisedWindow",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Editor");
             uint32_t w = t.open(app, CGRect(100, 100, 500, 400));
             t.startManager();
             // The window is never minimised on the desk; just the stamp is set. It would pass the
             // probe filters, so the refusal can come from the stamp alone. This relies on
             // `remove` leaving `minimisedAt` in place.
             t.wm->observation->noteMinimised(w);
             t.wm->remove(w);
             t.wm->discover(*NSRunningApplication::withProcessIdentifier(app));
             t.settle(0.1);
             return Expect{{}, {}, {w}, {"⤓ Editor #" + t.id(w) + " went to the Dock a moment ago — not picking it back up"}, {}};
         }},
        {"InstallerTitlesFloatAsSystemOverlaysButNotEveryInstall",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Setup");
             // The titles separate an installer from a mere mention: "Installer" and "Install
             // Vorn" float, while "npm install", which ends in the word, is tiled like any other
             // window.
             uint32_t installer = t.open(app, CGRect(100, 100, 500, 400), "Installer");
             uint32_t vorn = t.open(app, CGRect(120, 120, 500, 400), "Install Vorn");
             uint32_t npm = t.open(app, CGRect(140, 140, 500, 400), "npm install");
             t.startManager();
             return Expect{{npm},
                           {installer, vorn},
                           {},
                           {"⊙ Setup #" + t.id(installer) + " system overlay — floating",
                            "⊙ Setup #" + t.id(vorn) + " system overlay — floating"},
                           {}};
         }},
        {"BuiltInAndConfiguredExemptBundlesFloat",
         [](ObservationDesk& t) {
             uint32_t agent = t.open(t.launchWith("Agent", [](DeskApplication& a) { a.bundle = "com.apple.SecurityAgent"; }),
                                     CGRect(100, 100, 500, 400));
             uint32_t mine = t.open(t.launch("Mine"), CGRect(200, 200, 500, 400));
             // The hook adds the second bundle to the exempt set; the first one floats without any
             // setup, from the manager's own list.
             t.startManager([](WindowManager& wm) { wm.exemptApps.insert("com.example.Mine"); });
             EXPECT_EQ(t.wm->windows.at(agent).workspace, 0);
             return Expect{{},
                           {agent, mine},
                           {},
                           {"⊙ Agent #" + t.id(agent) + " exempt — floating", "⊙ Mine #" + t.id(mine) + " exempt — floating"},
                           {}};
         }},
        {"RulesFloatAndSendToClampedWorkspacesWithTheParkingWrite",
         [](ObservationDesk& t) {
             uint32_t floated = t.open(t.launch("Float"), CGRect(100, 100, 500, 400));
             uint32_t high = t.open(t.launch("High"), CGRect(200, 100, 500, 400));
             uint32_t low = t.open(t.launch("Low"), CGRect(300, 100, 500, 400));
             // Rules count workspaces from 1, records and `spaces` from 0, and the target is
             // clamped. Rule 12 becomes workspace 9, index 8; rule 0 becomes index 0.
             t.startManager([](WindowManager& wm) {
                 wm.placement->rules = {{"com.example.Float", std::nullopt, {VornConfig::RuleAction::Kind::float_, 0}},
                             {"com.example.High", std::nullopt, VornConfig::RuleAction::onWorkspace(12)},
                             {"com.example.Low", std::nullopt, VornConfig::RuleAction::onWorkspace(0)}};
             });
             t.settle(0.2);
             EXPECT_EQ(t.wm->windows.at(high).workspace, 8);
             EXPECT_EQ(t.wm->windows.at(low).workspace, 0);
             auto& display = *t.wm->displays.begin()->second;
             EXPECT_TRUE(display.spaces[8]->tree.contains(high));
             // Parking leaves the window's top-left corner one point inside the visible area: with
             // a right edge at 1440, x would be 1439. The window keeps its place in the tree of
             // space 8, which is why it is expected among the tiled ones.
             EXPECT_EQ(t.frameOf(high).origin, (CGPoint{display.visible.maxX() - 1, display.visible.maxY() - 1}))
                 << "parked at the bottom-right corner";
             // Low's rule resolves to the workspace already shown, so nothing is sent away and its
             // "→ workspace" line must be missing.
             return Expect{{high, low},
                           {floated},
                           {},
                           {"⊙ Float #" + t.id(floated) + " floating by rule",
                            "+ High #" + t.id(high) + " → workspace 9 by rule (parked)"},
                           {"+ Low #" + t.id(low) + " → workspace"}};
         }},
        {"AWorkspaceRuleYieldsToTheApplicationInUse",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Chat");
             uint32_t first = t.open(app, CGRect(100, 100, 500, 400));
             t.startManager([](WindowManager& wm) {
                 wm.placement->rules = {{"com.example.Chat", std::nullopt, VornConfig::RuleAction::onWorkspace(3)}};
             });
             EXPECT_EQ(t.wm->windows.at(first).workspace, 2) << "no window of the app on the shown workspace yet";
             // Being frontmost is not enough to set the rule aside. The application's one window
             // sits on index 2 while index 0 is shown, so the second window still follows rule 3
             // to index 2.
             t.desk->activate(app);
             uint32_t second = t.open(app, CGRect(200, 200, 500, 400));
             t.settle(0.1);
             EXPECT_EQ(t.wm->windows.at(second).workspace, 2);
             // A window of the frontmost application on the shown workspace keeps the next one there.
             t.wm->windows.at(first).workspace = 0;
             // The first window was put on the shown workspace by changing its record alone; the
             // tree is not touched by hand. With the application frontmost, the third window now
             // stays at index 0, which the log calls workspace 1.
             t.desk->activate(app);
             uint32_t third = t.open(app, CGRect(300, 200, 500, 400));
             t.settle(0.1);
             EXPECT_EQ(t.wm->windows.at(third).workspace, 0);
             return Expect{{first, second, third},
                           {},
                           {},
                           {"+ Chat #" + t.id(third) + " stays on workspace 1 — a window of the app in use (rule → 3 skipped)"},
                           {"+ Chat #" + t.id(third) + " → workspace"}};
         }},
        {"ANewTabTakesTheSlotOfTheWindowItReplaced",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Browser");
             uint32_t old = t.open(app, CGRect(100, 100, 500, 400));
             t.startManager();
             t.settle(1);
             // The new tab appears in the old window's place while the old one leaves the screen,
             // so the manager swaps the number in the slot. That is neither an addition nor a
             // removal, hence the absent "- Browser" line.
             uint32_t tab = t.desk->addTab(old, "second").value_or(0);
             t.settle(0.2);
             auto& display = *t.wm->displays.begin()->second;
             EXPECT_TRUE(display.spaces[0]->tree.contains(tab));
             EXPECT_FALSE(display.spaces[0]->tree.contains(old));
             return Expect{{tab}, {}, {old}, {"⇄ Browser tab #" + t.id(old) + " → #" + t.id(tab) + " — same slot"}, {"- Browser"}};
         }},
        {"NoHandOverWithinTwoSecondsOfASpaceChange",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Browser");
             uint32_t old = t.open(app, CGRect(100, 100, 500, 400));
             t.startManager();
             t.settle(1);
             // After a Space change, windows drop out of the window server's list for a reason
             // unrelated to tabs, so a missing window says nothing about being replaced. The tab
             // opened 0.1 s later is therefore added as a window of its own and the old one keeps
             // its record and slot.
             t.desk->switchSpace();
             t.settle(0.1);
             uint32_t tab = t.desk->addTab(old, "second").value_or(0);
             t.settle(0.2);
             return Expect{{old, tab}, {}, {}, {"+ Browser #" + t.id(tab)}, {"⇄"}};
         }},
        {"ADestroyedWindowHandsItsSlotOverThroughRediscovery",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Browser");
             uint32_t old = t.open(app, CGRect(100, 100, 500, 400));
             t.startManager();
             t.settle(1);
             // Read after settling, because tiling has moved the window from where it was opened.
             // The new window is 3 points off in x, within the 8 allowed, and its 50 extra points
             // of height do not count.
             CGRect at = t.frameOf(old);
             // The application re-creates its window in the same place; the new one shows a moment
             // later, so its first look finds it off screen and leaves it for the retry.
             uint32_t fresh = t.openWith(app, CGRect(at.origin.x + 3, at.origin.y, at.size.width, at.size.height + 50),
                                         [](DeskWindow& w) { w.appearAfter = 0.3; });
             t.settle(0.35);
             EXPECT_FALSE(t.managed(fresh));
             t.desk->closeWindow(old);
             t.settle(0.1);
             // The old frame is forgotten 0.1 s after the close, yet no removal line is logged:
             // the slot went to the new window. The second that follows lets the new window's own
             // retry pass as well, so a late repeat could still upset the expected state.
             EXPECT_EQ(t.wm->knownFrames.count(old), 0u);
             t.settle(1);
             return Expect{{fresh}, {}, {old}, {"⇄ Browser tab #" + t.id(old) + " → #" + t.id(fresh) + " — same slot"},
                           {"- Browser #" + t.id(old)}};
         }},
        {"MoveAndResizeEchoesAreIgnoredAndASelfMoveSnapsBackOncePerTwoSeconds",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Drifter");
             uint32_t w = t.open(app, CGRect(100, 100, 500, 400));
             t.startManager();
             t.settle(0.8);
             // Starts from the window's present frame, so each shift is relative to wherever the
             // manager last put it. The change is made in the application's name, not as a write
             // of the manager, and 0.05 s is enough for it to be heard.
             auto shift = [&](double by, double grow = 0) {
                 CGRect f = t.frameOf(w);
                 t.desk->setFrameByApplication(w, CGRect(f.origin.x + by, f.origin.y, f.size.width + grow, f.size.height));
                 t.settle(0.05);
             };
             shift(10);  // within 1 s of our own write: its echo
             EXPECT_FALSE(t.wm->selfMoveAt.count(w));
             t.settle(1.2);
             shift(10);
             EXPECT_TRUE(t.wm->selfMoveAt.count(w));
             // The stamp is kept to tell handling from ignoring: the next shift comes about 0.05 s
             // later and must leave it as it is, while the one after a further 2.1 s must raise
             // it.
             double first = t.wm->selfMoveAt.at(w);
             shift(10);
             EXPECT_EQ(t.wm->selfMoveAt.at(w), first) << "a second move within 2 s is not handled again";
             EXPECT_EQ(t.log.count("↩ Drifter #" + t.id(w) + " moved itself"), 1u);
             t.settle(2.1);
             shift(10);
             EXPECT_GT(t.wm->selfMoveAt.at(w), first) << "handled again after 2 s";
             EXPECT_EQ(t.log.count("↩ Drifter #"), 1u) << "logged at most once per 10 s";
             // Handling and logging have separate limits, 2 s and 10 s. By now some 12 s have
             // passed since the one logged line, so the next change may be logged again; it alters
             // the width alone, by 20, and is reported as a resize.
             t.settle(10);
             shift(0, -20);
             return Expect{{w}, {}, {}, {"↩ Drifter #" + t.id(w) + " resized itself — no hand on it; holding its slot"}, {}};
         }},
        {"MovesDuringATweenAreIgnored",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Drifter");
             uint32_t w = t.open(app, CGRect(100, 100, 500, 400));
             uint32_t other = t.open(app, CGRect(700, 100, 500, 400));
             t.startManager();
             // Long enough for the writes of the start to stop counting as echoes, which they do
             // for 1 s. Otherwise the move below would be ignored for that reason and the tween
             // would prove nothing.
             t.settle(2);
             // The tween belongs to the other window, so a tween on one window is enough to
             // silence moves of another. It lasts 100 s so that it cannot finish during the 0.05 s
             // wait, and is therefore cleared by hand afterwards.
             Animator::Tween tween;
             tween.id = other;
             tween.element = t.wm->windows.at(other).element;
             tween.to = Rect{0, 0, 100, 100};
             tween.start = t.loop.now();
             tween.duration = 100;
             t.wm->animator->tweens[other] = tween;
             t.desk->setFrameByApplication(w, CGRect(140, 140, 500, 400));
             t.settle(0.05);
             t.wm->animator->tweens.clear();
             return Expect{{w, other}, {}, {}, {}, {"↩"}};
         }},
        {"HideUnhideAndTerminate",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Editor");
             uint32_t w = t.open(app, CGRect(100, 100, 500, 400));
             t.startManager();
             t.desk->hide(app);
             t.settle(0.1);
             EXPECT_FALSE(t.managed(w));
             EXPECT_TRUE(t.wm->observation->observers.count(app)) << "hiding keeps the observer";
             t.desk->unhide(app);
             t.settle(0.1);
             EXPECT_TRUE(t.managed(w));
             // Hiding dropped the windows but kept the observer; termination must also clear the
             // observer, the application's record and its actor, since the process they belong to
             // is gone.
             t.desk->terminate(app);
             t.settle(0.1);
             EXPECT_FALSE(t.wm->observation->observers.count(app));
             EXPECT_FALSE(t.wm->apps.count(app));
             EXPECT_FALSE(t.wm->actors.count(app));
             return Expect{{}, {}, {w}, {"- Editor #" + t.id(w)}, {}};
         }},
        {"WhileRestoringNewWindowsAreRecordedButNotPlaced",
         [](ObservationDesk& t) {
             pid_t app = t.launch("Editor");
             t.startManager([](WindowManager& wm) {
                 wm.placement->rules = {{"com.example.Editor", std::nullopt, VornConfig::RuleAction::onWorkspace(4)}};
             });
             t.settle(1);
             // Set after the start has settled, so the pass count taken next is steady and any
             // later increase would come from the new window. The rule for workspace 4 is there to
             // show that placement is skipped too: the window is neither parked nor logged as
             // sent.
             t.wm->restoring = true;
             int passes = t.wm->passCount();
             uint32_t w = t.open(app, CGRect(100, 100, 500, 400));
             t.settle(0.5);
             EXPECT_TRUE(t.managed(w));
             EXPECT_FALSE(t.tiled(w)) << "not inserted";
             EXPECT_EQ(t.wm->passCount(), passes) << "no layout pass";
             EXPECT_EQ(t.frameOf(w), CGRect(100, 100, 500, 400)) << "not parked";
             t.wm->restoring = false;
             return Expect{{}, {}, {}, {"+ Editor #" + t.id(w) + " 100,100 500×400"}, {"+ Editor #" + t.id(w) + " → workspace"}};
         }},
        {"ALaunchedApplicationIsDiscoveredAfterItsFirstWindowsShow",
         [](ObservationDesk& t) {
             t.startManager();
             DeskApplication app;
             app.name = "Late";
             app.bundle = "com.example.Late";
             // Launch and window creation happen without the loop running in between, so the
             // window's creation cannot be relied on as a notification. It has to be found by
             // looking through the new application's windows, and within 1 s, before the 2 s
             // health pass could help.
             pid_t pid = t.desk->launch(app);
             DeskWindow w;
             w.pid = pid;
             w.bounds = CGRect(100, 100, 500, 400);
             uint32_t number = t.desk->openWindow(w).value_or(0);
             t.settle(1);
             return Expect{{number}, {}, {}, {"+ Late #" + t.id(number)}, {}};
         }},
    };
    return table;
}

struct ObservationScenario : ObservationDesk, ::testing::WithParamInterface<Scenario> {};

TEST_P(ObservationScenario, Runs) {
    // The scenario does all the work, including its own start, and may already have recorded
    // failures. The checks below judge the state it leaves behind.
    Expect expect = GetParam().run(*this);
    for (uint32_t id : expect.tiled) {
        // Asserted rather than expected, because `windows.at` on the next line would throw for a
        // missing record and hide the log that explains it.
        ASSERT_TRUE(managed(id)) << id << "\n" << log.dump();
        EXPECT_FALSE(wm->windows.at(id).floating) << id;
        EXPECT_TRUE(tiled(id)) << id;
    }
    for (uint32_t id : expect.floating) {
        ASSERT_TRUE(managed(id)) << id << "\n" << log.dump();
        EXPECT_TRUE(wm->windows.at(id).floating) << id;
        EXPECT_FALSE(tiled(id)) << id;
    }
    for (uint32_t id : expect.unmanaged) {
        EXPECT_FALSE(managed(id)) << id << "\n" << log.dump();
        EXPECT_FALSE(tiled(id)) << id;
    }
    for (const auto& line : expect.lines) EXPECT_TRUE(log.has(line)) << line << "\n" << log.dump();
    for (const auto& line : expect.absent) EXPECT_FALSE(log.has(line)) << line << "\n" << log.dump();
}

// The scenario name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores, or GoogleTest refuses it.
INSTANTIATE_TEST_SUITE_P(Discovery, ObservationScenario, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

using ObservationTest = ObservationDesk;

// Windows of the application that the window server no longer shows are candidates: the closest
// within 8 pt (x, y and width; height does not count) takes the slot, equal scores keep the first.
TEST_F(ObservationTest, TheCloserTabCandidateWinsAndATieKeepsTheFirst) {
    pid_t app = launch("Browser");
    uint32_t shown = open(app, CGRect(100, 100, 500, 400));
    startManager();
    // Adds a record under a number the desk never opened, so the window server's list cannot
    // contain it and it counts as gone. No tree learns of it.
    auto addGone = [&](WindowID id, Rect frame) {
        Managed record;
        record.id = id;
        record.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, app, id);
        record.pid = app;
        record.appName = "Browser";
        record.display = wm->displayOrder.front();
        wm->windows[id] = record;
        wm->knownFrames[id] = frame;
    };
    // Gives the shown window the very frame of the probe, a score of 0. It would beat the others
    // if it were a candidate, so the expected 9002 proves that it is excluded for being on screen.
    wm->knownFrames[shown] = Rect{100, 100, 500, 400};
    WindowProbe probe{nullptr, 900, Rect{100, 100, 500, 400}, std::nullopt};
    // The score adds the differences in x, y and width: 2 + 2 + 3 = 7 here, against 6 + 0 + 0 = 6
    // for the next, whose 100 points of height difference are left out.
    addGone(9001, Rect{102, 102, 503, 400});  // 7
    addGone(9002, Rect{106, 100, 500, 300});  // 6: height is not compared
    addGone(9003, Rect{100, 100, 509, 400});  // width 9 over: no match
    EXPECT_EQ(wm->observation->tabSibling(probe, app), std::optional<WindowID>(9002)) << "the shown window is no candidate";
    // Now both score 4: 4 + 0 + 0 for the first and 2 + 2 + 0 for the second.
    wm->knownFrames[9001] = Rect{104, 100, 500, 300};
    wm->knownFrames[9002] = Rect{102, 102, 500, 400};
    EXPECT_EQ(wm->observation->tabSibling(probe, app), std::optional<WindowID>(9001)) << "equal scores: the first found";
    EXPECT_EQ(wm->observation->tabSibling(probe, app + 1), std::nullopt) << "another application's windows are no candidates";
    // With no list to read, the shown window counts as gone too and wins with its score of 0 over
    // the two fours.
    desk->setWindowListAvailable(false);
    EXPECT_EQ(wm->observation->tabSibling(probe, app), std::optional<WindowID>(shown)) << "an unreadable list counts as empty";
    desk->setWindowListAvailable(true);
    // Exactly 2 s ago, so this pins the limit as inclusive.
    wm->observation->spaceChangedAt = loop.now() - 2;
    EXPECT_EQ(wm->observation->tabSibling(probe, app), std::nullopt) << "2 s after a Space change still counts";
    // The made-up records stand for no window on the desk, so they are taken out directly before
    // the fixture is torn down.
    for (WindowID id : {9001u, 9002u, 9003u}) wm->windows.erase(id);
}

// Removing a window drops every per-window entry, except those read after it left.
TEST_F(ObservationTest, RemovingAWindowForgetsItsStateButKeepsItsMinimiseAndCentreTimes) {
    pid_t app = launch("Editor");
    uint32_t w = open(app, CGRect(100, 100, 500, 400));
    uint32_t other = open(app, CGRect(700, 100, 500, 400));
    startManager();
    settle(1);
    auto& display = *wm->displays.begin()->second;
    // Membership in the centre has to be there before the window is noted as minimised and
    // removed, since `leftCentre` is expected to remember it afterwards.
    display.spaces[0]->master.centre.insert(w);
    wm->observation->noteMinimised(w);
    double t = loop.now();
    // The entries are filled by hand because an ordinary second on the desk would leave most of
    // these maps empty, and a check for absence would then pass without `remove` doing anything.
    wm->userResizedAt[w] = wm->selfMoveAt[w] = wm->selfMoveLoggedAt[w] = t;
    wm->healing->wsMissingSince[w] = wm->healing->wsWithdrawnSince[w] = wm->healing->healMutedUntil[w] = wm->healing->parkLastTry[w] = wm->healing->phantomSince[w] = t;
    wm->healing->healCount[w] = wm->healing->parkStrikes[w] = 2;
    wm->healing->healGaveUp[w] = Rect{};
    wm->healing->healReorganised.insert(w);
    wm->healing->parkGaveUp.insert(w);
    wm->healing->snapPendingIDs.insert(w);
    wm->mru = {w, other};
    wm->remove(w);
    // The maps share one type, so they can be walked by pointer. A new per-window time map is not
    // covered until it is both filled above and listed here.
    for (auto* map : {&wm->lastWrite, &wm->userResizedAt, &wm->selfMoveAt, &wm->selfMoveLoggedAt, &wm->healing->wsMissingSince,
                      &wm->healing->wsWithdrawnSince, &wm->healing->healMutedUntil, &wm->healing->parkLastTry, &wm->healing->phantomSince})
        EXPECT_FALSE(map->count(w));
    EXPECT_FALSE(wm->sizes->sizeEpoch.count(w));
    EXPECT_FALSE(wm->healing->healCount.count(w) || wm->healing->parkStrikes.count(w) || wm->healing->healGaveUp.count(w));
    EXPECT_FALSE(wm->healing->healReorganised.count(w) || wm->healing->parkGaveUp.count(w) || wm->healing->snapPendingIDs.count(w));
    EXPECT_FALSE(wm->knownFrames.count(w) || wm->lastTarget.count(w));
    EXPECT_EQ(wm->mru, std::vector<WindowID>{other});
    EXPECT_TRUE(wm->minimisedAt.count(w)) << "read when the window comes back";
    EXPECT_TRUE(wm->placement->leftCentre.count(w)) << "read when the window comes back";
    // Removal also opens a quiet time of at least 0.8 s for workspace following. The small
    // tolerance absorbs rounding in the sum of doubles.
    EXPECT_GE(wm->workspaces->follow.quietUntil, loop.now() + 0.8 - 1e-9);
}

// Re-arming re-creates every observer and counts the errors by code.
TEST_F(ObservationTest, RearmingObserversCountsRegistrationErrorsByCode) {
    pid_t a = launch("Alpha");
    pid_t b = launch("Beta");
    open(a, CGRect(100, 100, 500, 400));
    open(a, CGRect(700, 100, 500, 400));
    open(b, CGRect(300, 500, 500, 300));
    startManager();
    wm->observation->rearmObservers("cli");
    EXPECT_TRUE(log.has("ax: observers re-armed after cli — 2 apps, 3 windows, no AX errors")) << log.dump();
    // Without trust no application can be re-armed, yet the three window records still count. The
    // five errors match two applications plus three windows.
    desk->setTrusted(false);
    wm->observation->rearmObservers("wake");
    EXPECT_TRUE(log.has("ax: observers re-armed after wake — 0 apps, 3 windows, AX errors -25211×5")) << log.dump();
    desk->setTrusted(true);
    // The record of the closed window survives until the loop runs, so the line still says 3
    // windows. That single window yields three errors: the figure counts failed registrations, not
    // windows.
    uint32_t gone = wm->windows.begin()->first;
    desk->closeWindow(gone);  // the manager does not hear it: the loop is not drained
    wm->observation->rearmObservers("unlock (com.apple.screenIsUnlocked) +2 s");
    EXPECT_TRUE(log.has("ax: observers re-armed after unlock (com.apple.screenIsUnlocked) +2 s — 2 apps, 3 windows, AX errors -25202×3"))
        << log.dump();
    // Lets the manager hear the pending close before the fixture is torn down.
    settle(0.1);
}

// The unlock notifications re-arm the observers 2 s and 10 s later when the desk was not dormant
// (here its dormancy ended before the unlock came).
TEST_F(ObservationTest, AnUnlockReArmsTwice) {
    launch("Alpha");
    startManager();
    desk->setScreenLocked(true);
    // The lock has to be heard first; otherwise the dormancy would begin after it was ended by
    // hand, and the unlock would meet a dormant desk.
    settle(0.1);
    wm->dormancy->exitDormancy("test");
    desk->setScreenLocked(false);
    // Covers both delays, 2 s and 10 s, in one go on the manual clock.
    settle(11);
    EXPECT_TRUE(log.has("ax: observers re-armed after unlock (com.apple.screenIsUnlocked) +2 s")) << log.dump();
    EXPECT_TRUE(log.has("ax: observers re-armed after unlock (com.apple.screenIsUnlocked) +10 s")) << log.dump();
}

// The Dock's Exposé notifications stand the desk down and back up.
TEST_F(ObservationTest, DockModesStandTheDeskDownAndBackUp) {
    startManager();
    // The names are passed straight to the handler, since this desk runs no Dock that could send
    // them.
    wm->observation->handle("AXExposeShowAllWindows", nullptr);
    EXPECT_TRUE(wm->dormancy->showDesktopActive);
    EXPECT_EQ(wm->dormancy->dockExposeState, std::optional<std::string>("mission_control"));
    wm->observation->handle("AXExposeShowDesktop", nullptr);
    // A name that is not recognised counts as the normal mode, so it is what brings the desk back
    // here.
    wm->observation->handle("AXExposeSomethingElse", nullptr);
    EXPECT_FALSE(wm->dormancy->showDesktopActive);
    // Notifications without an element change nothing.
    for (const char* name : {"AXWindowCreated", "AXWindowDeminiaturized", "AXUIElementDestroyed", "AXWindowMiniaturized",
                             "AXFocusedWindowChanged", "AXWindowMoved", "AXWindowResized", "AXTitleChanged"})
        wm->observation->handle(name, nullptr);
    settle(0.1);
    EXPECT_TRUE(wm->actors.empty());
    std::vector<std::string> dockLines;
    // Keeps lines that begin with either prefix; `rfind` with position 0 is a starts-with test.
    // Lines from other parts of the manager cannot disturb the exact comparison below.
    for (const auto& line : log.lines())
        if (line.rfind("desk: ", 0) == 0 || line.rfind("dock: ", 0) == 0) dockLines.push_back(line);
    // Order matters as well as content. Going from mission_control to show_desktop gives no second
    // "standing down" line because the desk is already down, and the resuming line names the
    // latest mode, not the one that began it.
    EXPECT_EQ(dockLines, (std::vector<std::string>{
                             "dock: not running — no AXExpose probe",  // the start's probe; no Dock here
                             "desk: mission_control (Dock) — standing down",
                             "dock: AXExposeShowAllWindows → mission_control · geometric guess: no sheet · standing down: true",
                             "dock: AXExposeShowDesktop → show_desktop · geometric guess: no sheet · standing down: true",
                             "desk: back from show_desktop (Dock) — resuming",
                             "dock: AXExposeSomethingElse → normal · geometric guess: no sheet · standing down: false",
                         }));
}

}  // namespace
}  // namespace vorn::test
