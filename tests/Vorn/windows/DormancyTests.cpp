// Dormancy and observability, full-screen spaces and the chrome invariant, the Dock observer and its
// geometric stand-in, on a desk built in code with the manager started.
#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/DeskModel.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/DeskDormancy.h"
#include "tests/Vorn/windows/WakeDesk.h"

namespace vorn::test {
namespace {

// Adds pointer movement as the source of live input. Waiting until the event is routed matters,
// because the self-heal check judges how long ago the last input came.
struct DormancyDesk : WakeDesk {
    void moveMouse(CGPoint p) {
        desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, p, kCGMouseButtonLeft));
        desk->waitEventsRouted();
    }
};

using DormancyTest = DormancyDesk;

// Follows dormancy through the desk's own notices: display sleep, the saver, the lock, and their
// opposites. The generation counts entries into dormancy, so notices that arrive while already
// dormant must not raise it.
TEST_F(DormancyTest, NotificationSequences) {
    startManager();
    desk->setDisplaysAsleep(true);
    loop.drain();
    EXPECT_TRUE(wm->dormant);
    EXPECT_EQ(wm->dormancy->dormancyGeneration, 1u);
    // The snapshot is taken on the way into dormancy, while the desk is still as the user left it;
    // the wake recovery works from it.
    EXPECT_EQ(profiles->captured, (std::vector<std::string>{"PRE-SLEEP"}));
    EXPECT_TRUE(log.has("dormant: screensDidSleep"));
    desk->setDisplaysAsleep(false);
    loop.drain();
    EXPECT_FALSE(wm->dormant);
    EXPECT_TRUE(log.has("awake: screensDidWake — settling before reconcile"));

    // The saver, then the lock: one entry.
    desk->setScreensaverRunning(true);
    loop.drain();
    desk->setScreenLocked(true);
    loop.drain();
    EXPECT_EQ(wm->dormancy->dormancyGeneration, 2u) << "the lock while already dormant changes nothing";
    EXPECT_EQ(log.count("dormant: "), 2u);
    EXPECT_TRUE(log.has("dormant: com.apple.screensaver.didstart"));
    // The saver has not been stopped yet, so the unlock alone is enough to end dormancy.
    desk->setScreenLocked(false);
    loop.drain();
    EXPECT_FALSE(wm->dormant);
    EXPECT_TRUE(log.has("awake: com.apple.screenIsUnlocked — settling before reconcile"));

    // An unlock while awake still re-arms the observers, 2 s and 10 s later.
    log.take();
    desk->setScreensaverRunning(false);
    loop.drain();
    // 2.1 s and then 8 more make 10.1 s, so each run passes one of the two re-arming times.
    run(2.1);
    EXPECT_EQ(log.count("ax: observers re-armed after unlock (com.apple.screensaver.didstop) +2 s"), 1u);
    run(8);
    EXPECT_EQ(log.count("ax: observers re-armed after unlock (com.apple.screensaver.didstop) +10 s"), 1u);
    // The lock came while the saver had the desk dormant already: the mode stays "dormant" until the
    // next publication (a reconcile pass) reads the lock.
    EXPECT_EQ(recorder->modes(), (std::vector<std::string>{"dormant", "normal", "dormant", "normal"}));
}

// Takes the conditions for the self-heal one at a time. Each refusal leaves a single condition
// unmet, and the last part meets them all.
TEST_F(DormancyTest, SelfHealNeedsNoSaverLiveInputAndAnObservableDesk) {
    startManager();
    wm->dormancy->enterDormancy("test");
    // The saver runs: no self-heal however lively the input.
    desk->setScreensaverRunning(true);
    loop.drain();
    moveMouse({100, 100});
    EXPECT_FALSE(wm->dormancy->dormancySelfHeal());
    desk->setScreensaverRunning(false);
    loop.drain();
    EXPECT_FALSE(wm->dormant) << "the saver's stop ends dormancy";
    // The stop of the saver has just woken the manager, so it has to be put back into dormancy
    // before the next condition can be tried.
    wm->dormancy->enterDormancy("test");

    moveMouse({120, 100});
    // 3.1 s is refused here and 2.9 s accepted at the end, which brackets how old the last input
    // may be.
    clock->advance(3.1);
    EXPECT_FALSE(wm->dormancy->dormancySelfHeal()) << "input 3.1 s ago is not live";
    moveMouse({140, 100});
    // This input is recent enough, so the lock is the one thing left to hold the self-heal back.
    clock->advance(2.9);
    // Locked: a person at the lock screen is no desk come back.
    desk->setScreenLocked(true);
    loop.drain();
    EXPECT_FALSE(wm->dormancy->dormancySelfHeal());
    EXPECT_TRUE(wm->dormant);
    // Unlocked and quietly dormant again (e.g. after a sleep the wake notice of which went missing).
    desk->setScreenLocked(false);
    loop.drain();
    wm->dormancy->enterDormancy("test");
    moveMouse({160, 100});
    clock->advance(2.9);
    EXPECT_TRUE(wm->dormancy->dormancySelfHeal());
    EXPECT_FALSE(wm->dormant);
    EXPECT_TRUE(log.has("awake: dormancy self-heal (no saver, live input) — settling before reconcile"));
}

TEST_F(DormancyTest, Observability) {
    // No session, a session without the key, and a value of an unexpected type all count as
    // unlocked. A boolean or an integer is taken by its truth, so 1 locks and 0 does not, while
    // the text "yes" and the fraction 0.5 are passed over.
    struct Case {
        std::optional<CFDictionary> session;
        bool locked;
    } cases[] = {
        {std::nullopt, false},
        {CFDictionary{}, false},
        {CFDictionary{{"CGSSessionScreenIsLocked", true}}, true},
        {CFDictionary{{"CGSSessionScreenIsLocked", false}}, false},
        {CFDictionary{{"CGSSessionScreenIsLocked", int64_t(1)}}, true},
        {CFDictionary{{"CGSSessionScreenIsLocked", int64_t(0)}}, false},
        {CFDictionary{{"CGSSessionScreenIsLocked", "yes"}}, false},
        {CFDictionary{{"CGSSessionScreenIsLocked", 0.5}}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(WindowManager::screenLocked(cases[i].session), cases[i].locked) << "case " << i;
    startManager();
    auto now = wm->observability();
    EXPECT_TRUE(now.observable);
    desk->setDisplaysAsleep(true);
    // Nothing has been drained since the displays went to sleep, so observability() has to ask the
    // desk itself and not rely on notices received.
    now = wm->observability();
    EXPECT_TRUE(now.asleep);
    EXPECT_FALSE(now.locked);
    EXPECT_FALSE(now.observable);
    desk->setDisplaysAsleep(false);
    desk->setScreenLocked(true);
    now = wm->observability();
    EXPECT_TRUE(now.locked);
    EXPECT_FALSE(now.observable);
    // Delivers the notices still queued from the changes above while the manager is there to take
    // them.
    loop.drain();
}

// The rule under test: a display shows its chrome exactly while it is on a screen and the space is
// not full-screen. It has to hold whether the change is noticed by the space update, a display
// notice or the health pass.
TEST_F(DormancyTest, ChromeInvariantFollowsFullScreenSpacesAndScreens) {
    desk->setDisplays({display(1, CGRect(0, 0, 1440, 900)), display(2, CGRect(1440, 0, 1920, 1080))});
    loop.drain();
    pid_t app = launch("Player");
    uint32_t w = open(app, CGRect(100, 100, 600, 400));
    startManager();
    ASSERT_EQ(wm->displays.size(), 2u);
    desk->focusWindow(w);
    desk->setFullScreen(w, true);
    wm->dormancy->updateSpaceState();
    advance(*wm, 0.1);
    EXPECT_TRUE(wm->dormancy->spaceIsFullScreen);
    EXPECT_TRUE(log.has("space: full-screen — chrome standing down"));
    // The full-screen window is on the first display, yet the chrome stands down on both.
    for (auto& [key, d] : wm->displays) EXPECT_FALSE(d->chromeVisible) << key;
    EXPECT_EQ(log.count("chrome invariant: "), 2u);
    desk->setFullScreen(w, false);
    wm->dormancy->updateSpaceState();
    advance(*wm, 0.1);
    EXPECT_TRUE(log.has("space: back to the desk — chrome restored"));
    for (auto& [key, d] : wm->displays) {
        EXPECT_TRUE(d->chromeVisible) << key;
        EXPECT_TRUE(log.has("chrome invariant: " + key + " is live — chrome restored"));
    }
    // A vanished display keeps its state, chrome hidden; back, it gets it again. The lines once each.
    std::string second = wm->displayOrder[1];
    desk->removeDisplay(2);
    loop.drain();
    // Called twice on purpose: the second call finds the chrome already hidden and must log
    // nothing more.
    wm->dormancy->enforceChromeInvariant();
    wm->dormancy->enforceChromeInvariant();
    EXPECT_TRUE(wm->displays.count(second));
    EXPECT_FALSE(wm->displays.at(second)->chromeVisible);
    EXPECT_EQ(log.count("chrome invariant: " + second + " is on no screen — chrome hidden"), 2u)
        << "once for the full-screen space, once for the vanished screen";
    desk->addDisplay(display(2, CGRect(1440, 0, 1920, 1080)));
    loop.drain();
    wm->dormancy->enforceChromeInvariant();
    EXPECT_TRUE(wm->displays.at(second)->chromeVisible);
    // The health pass sees a display come back before the news of it has been delivered.
    desk->removeDisplay(2);
    loop.drain();
    wm->healing->reconcile();
    EXPECT_FALSE(wm->displays.at(second)->chromeVisible);
    desk->addDisplay(display(2, CGRect(1440, 0, 1920, 1080)));
    wm->healing->reconcile();
    EXPECT_TRUE(wm->displays.at(second)->chromeVisible);
    loop.drain();
}

// Drives the observer on the Dock through its four notifications. Each one must set the recorded
// state, the stand-down flag and the published mode together.
TEST_F(DormancyTest, DockObserverAndExposeModes) {
    startManager();
    EXPECT_TRUE(log.has("dock: not running — no AXExpose probe"));
    DeskApplication dock;
    dock.name = "Dock";
    dock.bundle = "com.apple.dock";
    pid_t pid = desk->launch(dock);
    // The probe is not armed at the moment of launch, so the clock is moved on a little over a
    // second before the log is read.
    advance(*wm, 1.1);
    EXPECT_TRUE(log.has("dock: AXExpose probe armed on pid " + std::to_string(pid) + " (4/4 notifications)"));
    EXPECT_EQ(wm->dormancy->dockObservedPid, pid);
    wm->dormancy->observeDock();
    EXPECT_EQ(log.count("dock: AXExpose probe armed"), 1u) << "the same Dock is observed once";
    // The exit comes last because it is the one step that lifts the stand-down the others set.
    struct Step {
        const char* notification;
        const char* state;
        bool standingDown;
    } steps[] = {{"AXExposeShowAllWindows", "mission_control", true},
                 {"AXExposeShowFrontWindows", "app_windows", true},
                 {"AXExposeShowDesktop", "show_desktop", true},
                 {"AXExposeExit", "normal", false}};
    for (const auto& s : steps) {
        desk->notifyApplication(pid, s.notification);
        loop.drain();
        EXPECT_EQ(wm->dormancy->dockExposeState, std::optional<std::string>(s.state));
        EXPECT_EQ(wm->dormancy->showDesktopActive, s.standingDown);
        EXPECT_EQ(recorder->modes().back(), s.state);
    }
}

TEST_F(DormancyTest, ShowDesktopSeenThroughTheDocksSheetWithoutTheObserver) {
    startManager();
    DeskApplication dock;
    dock.name = "Dock";
    dock.bundle = "com.apple.dock";
    pid_t pid = desk->launch(dock);
    loop.drain();
    // With no state on record from the observer, the answer has to come from the geometry of the
    // Dock's window.
    wm->dormancy->dockExposeState.reset();
    // Opens a window like the one macOS uses: owned by the Dock, one level below the Dock's own,
    // as wide as the screen and covering the given share of its height. If the desk refuses it,
    // the id is 0.
    auto sheet = [&](double share) {
        DeskWindow w;
        w.pid = pid;
        w.layer = CGWindowLevelForKey(CGWindowLevelKey::Dock) - 1;
        w.bounds = CGRect(0, 0, 1440, 900 * share);
        w.chrome = true;
        return desk->openWindow(w).value_or(0);
    };
    // The limit lies between the two shares: 0.94 × 900 = 846 points is too little, 0.95 × 900 =
    // 855 points counts as a sheet.
    uint32_t small = sheet(0.94);
    EXPECT_FALSE(wm->dormancy->dockSheetOnScreen());
    EXPECT_FALSE(wm->dormancy->showDesktopStandDown());
    desk->closeWindow(small);
    uint32_t big = sheet(0.95);
    EXPECT_TRUE(wm->dormancy->dockSheetOnScreen());
    EXPECT_TRUE(wm->dormancy->showDesktopStandDown());
    // Asked again with the sheet still there, the answer is the same but no second line is logged;
    // only the change is worth one.
    EXPECT_TRUE(wm->dormancy->showDesktopStandDown());
    EXPECT_EQ(log.count("desk: Show Desktop / Mission Control — macOS slid the windows to the edges; standing down "
                        "until they return"),
              1u);
    desk->closeWindow(big);
    EXPECT_FALSE(wm->dormancy->showDesktopStandDown());
    EXPECT_EQ(log.count("desk: back from Show Desktop — resuming"), 1u);
    // The health pass looks for the sheet in the one window list it reads.
    uint32_t again = sheet(0.95);
    wm->healing->reconcile();
    EXPECT_TRUE(wm->dormancy->showDesktopActive);
    desk->closeWindow(again);
    wm->healing->reconcile();
    EXPECT_FALSE(wm->dormancy->showDesktopActive);
    EXPECT_EQ(log.count("desk: back from Show Desktop — resuming"), 2u);
    // From here the list cannot be read. That must come out as no sheet, or the manager would
    // stand down with nothing to tell it when to resume.
    desk->setWindowListAvailable(false);
    EXPECT_FALSE(wm->dormancy->dockSheetOnScreen());
    uint32_t unseen = sheet(0.95);
    wm->healing->reconcile();
    EXPECT_FALSE(wm->dormancy->showDesktopActive) << "an unreadable list shows no sheet";
    desk->closeWindow(unseen);
    // Puts the list back so that the desk is left as it was found.
    desk->setWindowListAvailable(true);
}

}  // namespace
}  // namespace vorn::test
