// Display changes, sleep and wake: deferred removal and its flap, the flaps around a wake, the
// wake timeline with its recoveries, geometry that follows a resolution change, and the `display`
// event.
#include <gtest/gtest.h>

#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskDormancy.h"
#include "tests/Vorn/windows/WakeDesk.h"

namespace vorn::test {
namespace {

// Adds a second display to the right of the first, covering x 1440 to 3360, and a way to find the
// key the manager filed a display under. Displays are looked up by key in the manager but plugged
// and unplugged by number on the desk.
struct DisplayDesk : WakeDesk {
    DeskDisplay second() const { return display(2, CGRect(1440, 0, 1920, 1080)); }
    // Needs a started manager. The answer is an empty string once the manager has dropped the
    // display, so tests take the key before they unplug anything.
    std::string keyOf(uint32_t id) {
        for (auto& [key, d] : wm->displays)
            if (d->screen.displayID == id) return key;
        return "";
    }
};

using DisplaySyncTest = DisplayDesk;

TEST_F(DisplaySyncTest, UnpluggedDisplayIsRemovedAfterSixSecondsAndItsWindowsRetiled) {
    desk->addDisplay(second());
    pid_t app = launch("Editor");
    // The window spans x 1600 to 2400, wholly on the second display, so the manager files it there
    // when it starts.
    uint32_t w = open(app, CGRect(1600, 100, 800, 600));
    startManager();
    run(1);
    std::string gone = keyOf(2), main = keyOf(1);
    ASSERT_EQ(wm->windows.at(w).display, gone);
    recorder->events.clear();
    desk->removeDisplay(2);
    loop.drain();
    // The two log lines differ in more than their ending: the deferral is written with a minus
    // sign, the confirmed removal further down with a plain hyphen. A search for one does not find
    // the other.
    EXPECT_TRUE(log.has("display − " + gone + " — removal deferred 6 s (power-transition flap?)"));
    EXPECT_TRUE(wm->displays.count(gone)) << "nothing hidden or moved at once";
    EXPECT_EQ(recorder->count("display"), 1u);
    // Just past the six seconds, so the deferred removal has run.
    run(6.1);
    EXPECT_TRUE(log.has("display - " + gone + " (confirmed gone)"));
    EXPECT_FALSE(wm->displays.count(gone));
    EXPECT_EQ(wm->windows.at(w).display, main);
    EXPECT_TRUE(wm->displays.at(main)->spaces[0]->tree.contains(w)) << "shown tile joins the shown workspace";
    run(1);
    CGRect frame = frameOf(w);
    // The centre is tested rather than the whole frame, which is enough to tell the two displays
    // apart.
    EXPECT_TRUE(wm->displays.at(main)->bounds.contains(CGPoint{frame.midX(), frame.midY()}));
}

TEST_F(DisplaySyncTest, TilesOfHiddenWorkspacesKeepTheirIndex) {
    desk->addDisplay(second());
    pid_t app = launch("Editor");
    uint32_t shown = open(app, CGRect(1600, 100, 800, 600));
    uint32_t hidden = open(app, CGRect(1700, 200, 800, 600));
    startManager();
    std::string gone = keyOf(2), main = keyOf(1);
    // The target shows index 2 while the vanishing display still shows its first workspace, so a
    // tile that merely kept its index would be told apart from one that joined the shown
    // workspace.
    wm->displays.at(main)->current = 2;
    // Only the record is changed and the tile is not moved between trees, so the index that
    // survives the removal has to come from the record.
    wm->windows.at(hidden).workspace = 4;
    // Called directly, this removes the display at once; the six-second deferral belongs to the
    // path through the desk's display change.
    wm->removeDisplay(gone);
    EXPECT_EQ(wm->windows.at(shown).workspace, 2) << "joins what the target shows";
    EXPECT_EQ(wm->windows.at(hidden).workspace, 4);
    EXPECT_TRUE(wm->displays.at(main)->spaces[2]->tree.contains(shown));
    EXPECT_TRUE(wm->displays.at(main)->spaces[4]->tree.contains(hidden));
}

TEST_F(DisplaySyncTest, ReplugWithinSixSecondsIsAFlap) {
    desk->addDisplay(second());
    pid_t app = launch("Editor");
    uint32_t w = open(app, CGRect(1600, 100, 800, 600));
    startManager();
    std::string key = keyOf(2);
    desk->removeDisplay(2);
    loop.drain();
    run(3);
    desk->addDisplay(second());
    loop.drain();
    // 3 + 3.5 = 6.5 s after the unplugging, which is past the moment the deferred removal was due.
    // Stopping earlier would not show that it had been called off.
    run(3.5);
    EXPECT_TRUE(log.has("display " + key + " came back — flap absorbed, nothing moved"));
    EXPECT_FALSE(log.has("confirmed gone"));
    EXPECT_EQ(wm->windows.at(w).display, key);
}

TEST_F(DisplaySyncTest, LastDisplayRemovedMovesNothing) {
    startManager();
    std::string only = keyOf(1);
    // There is no other display to take the tiles, so the manager is left with none and keeps the
    // layout marked as pending.
    wm->removeDisplay(only);
    EXPECT_TRUE(wm->displays.empty());
    EXPECT_TRUE(wm->layoutPending);
    // A key that names no display must be harmless, even with the map already empty.
    wm->removeDisplay("nope");
}

TEST_F(DisplaySyncTest, EmptyScreenListAndSubscribers) {
    startManager();
    recorder->events.clear();
    // An empty list is treated as a passing state of the lock screen: the display stays on the
    // books and subscribers hear nothing.
    desk->setDisplays({});
    loop.drain();
    EXPECT_TRUE(log.has("displays: empty set (lock transition) — ignoring"));
    EXPECT_EQ(recorder->count("display"), 0u);
    EXPECT_EQ(wm->displays.size(), 1u);
    desk->setDisplays({display(1, CGRect(0, 0, 1440, 900))});
    loop.drain();
    ASSERT_EQ(recorder->count("display"), 1u);
    auto rows = std::get<EventStream::Rows>(recorder->events.back().data.at("displays"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("name"), "Display 1");
    // Workspaces are numbered from one in the event, as text, while the code indexes them from
    // zero.
    EXPECT_EQ(rows[0].at("workspace"), "1");
    recorder->listening = false;
    wm->syncDisplays();
    EXPECT_EQ(recorder->count("display"), 1u) << "no subscriber: no event built";
}

TEST_F(DisplaySyncTest, ResolutionChangeRefreshesGeometryAndRelaysOut) {
    pid_t app = launch("Editor");
    uint32_t w = open(app, CGRect(100, 100, 800, 600));
    startManager();
    run(1);
    std::string key = keyOf(1);
    desk->setDisplayFrame(1, CGRect(0, 0, 1920, 1200));
    loop.drain();
    EXPECT_EQ(wm->displays.at(key)->bounds, CGRect(0, 0, 1920, 1200));
    // More than the full height of the old screen, so the value cannot be left over from the old
    // geometry. The width check below works the same way against 1440.
    EXPECT_GT(wm->displays.at(key)->visible.height(), 900);
    run(1);
    EXPECT_GT(frameOf(w).width(), 1440) << "the single tile fills the larger screen";
}

// The wake timeline: t, +3, +7, max(+11, now+1), +27.
TEST_F(DisplaySyncTest, WakeTimeline) {
    startManager();
    desk->setDisplaysAsleep(true);
    loop.drain();
    // The clock stands still while the loop drains, which is why wokeAt can be compared with this
    // exactly.
    const double t0 = clock->now();
    desk->setDisplaysAsleep(false);
    loop.drain();
    EXPECT_DOUBLE_EQ(wm->wokeAt, t0);
    // During the settle a new display is deferred, and a vanished one only hidden.
    desk->addDisplay(second());
    loop.drain();
    EXPECT_TRUE(log.has("deferred — appeared during a sleep/wake flap"));
    EXPECT_EQ(wm->displays.size(), 1u);
    EXPECT_TRUE(wm->flapReapPending);
    // The runs add up to 3.1, 7.1, 11.3 and 27.3 s after the wake, each just past one step. The
    // checks between them show that no step came early.
    run(3.1);
    EXPECT_TRUE(log.has("ax: observers re-armed after wake"));
    EXPECT_TRUE(profiles->recovered.empty());
    run(4);
    ASSERT_EQ(profiles->recovered.size(), 1u);
    EXPECT_NEAR(profiles->recovered[0].first, t0 + 7, 0.3);
    EXPECT_EQ(profiles->recovered[0].second, "PRE-SLEEP wake");
    run(4.2);  // past t + 11: the reaper registers the deferred display
    EXPECT_FALSE(wm->flapReapPending);
    EXPECT_EQ(wm->displays.size(), 2u);
    run(16);
    ASSERT_EQ(profiles->recovered.size(), 2u);
    EXPECT_NEAR(profiles->recovered[1].first, t0 + 27, 0.3);
    EXPECT_EQ(profiles->recovered[1].second, "PRE-SLEEP wake (second look)");
    // The second look is the last user of the snapshot, so it is gone afterwards.
    EXPECT_FALSE(wm->dormancy->preSleepSnapshot);
}

TEST_F(DisplaySyncTest, VanishedDuringTheSettleIsHiddenAndKept) {
    desk->addDisplay(second());
    startManager();
    std::string key = keyOf(2);
    // Entering and leaving dormancy by hand opens the settling period without any sleep on the
    // desk, so the removal that follows falls inside it.
    wm->dormancy->enterDormancy("test");
    wm->dormancy->exitDormancy("test");
    desk->removeDisplay(2);
    loop.drain();
    EXPECT_TRUE(log.has("display − " + key + " flapped during sleep/wake — chrome hidden, state kept"));
    EXPECT_TRUE(wm->displays.count(key));
    // The display is kept together with its workspaces; only its chrome goes, so coming back is a
    // matter of showing it again.
    EXPECT_FALSE(wm->displays.at(key)->chromeVisible);
    desk->addDisplay(second());
    loop.drain();
    EXPECT_TRUE(log.has("display " + key + " back after a flap — chrome restored"));
    EXPECT_TRUE(wm->displays.at(key)->chromeVisible);
}

TEST_F(DisplaySyncTest, ChangedWindowSetSkipsTheSecondLookAndANewSleepCancelsTheOld) {
    pid_t app = launch("Editor");
    startManager();
    wm->dormancy->enterDormancy("one");
    wm->dormancy->exitDormancy("one");
    run(7.1);
    ASSERT_EQ(profiles->recovered.size(), 1u);
    // Opened between the two looks, this window makes the set differ from the one recorded before
    // sleep. The total of 28.1 s then passes the second look at +27.
    open(app, CGRect(100, 100, 500, 400));
    run(21);
    EXPECT_TRUE(log.has("wake recovery: the window set changed since sleep — leaving the desk as you left it"));
    EXPECT_EQ(profiles->recovered.size(), 1u);

    // Two wakes in quick succession: the first wake's late look finds a newer generation.
    wm->dormancy->enterDormancy("two");
    wm->dormancy->exitDormancy("two");
    run(7.1);
    wm->dormancy->enterDormancy("three");
    wm->dormancy->exitDormancy("three");
    run(1);
    ASSERT_TRUE(wm->dormancy->preSleepSnapshot);
    size_t before = profiles->recovered.size();
    // Together with the second before it this is 15 s after the latest wake: past its first look
    // at +7 and short of its second at +27, so one more recovery is due.
    run(14);  // the second wake's first look at +7 only
    EXPECT_EQ(profiles->recovered.size(), before + 1);
    EXPECT_TRUE(wm->dormancy->preSleepSnapshot) << "the first wake's late look left the newer snapshot";
}

// Lifetime: the manager goes with a wake step pending and its tap running; nothing fires after it.
TEST_F(DisplaySyncTest, ManagerGoesWithAWakeStepPendingAndTheTapRunning) {
    startManager();
    // The tap arms in real time, not on the test's clock, so the wait polls the steady clock and
    // gives up after ten seconds instead of hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!wm->barTap->armed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(wm->barTap->armed());
    wm->dormancy->enterDormancy("test");
    wm->dormancy->exitDormancy("test");
    // If a pending wake step or the tap held a strong reference, the manager would outlive the
    // reset and this pointer would not expire.
    std::weak_ptr<WindowManager> weak = wm;
    wm.reset();
    EXPECT_TRUE(weak.expired());
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {10, 500}, kCGMouseButtonLeft));
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseUp, {10, 500}, kCGMouseButtonLeft));
    desk->waitEventsRouted();
    // Thirty seconds cover the whole wake timeline, up to the step at +27, so a step that still
    // fired would show up as a recovery.
    loop.advance(30);
    EXPECT_TRUE(profiles->recovered.empty());
}

}  // namespace
}  // namespace vorn::test
