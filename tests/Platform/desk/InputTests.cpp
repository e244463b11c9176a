/*
 * Posts raw mouse, keyboard and gesture events to a simulated desk and checks who receives them:
 * event taps, hot keys, windows, the event sinks and pointer watchers. A posted event meets the
 * taps first, and what they let through goes on to raise windows, fire hot keys or reach a sink.
 * Routing runs beside the test thread, so `desk->waitEventsRouted()` waits for the desk and
 * `loop.drain()` then runs what was queued for this thread. Taps may run on another thread's loop,
 * which is why their log has a lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/desk/AXObserver.h"
#include "Platform/desk/CarbonHotKeys.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/EventTap.h"
#include "Platform/desk/PointerMoves.h"
#include "Platform/desk/DeskEvent.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// A thread with its own run loop, as the bar tap runs.
class TapThread {
public:
    // The run loop is created on the new thread and lives on its stack. The constructor spins
    // until `ready_` is set, so `loop()` is usable as soon as the object exists.
    TapThread() {
        thread_ = std::thread([this] {
            RunLoop own;
            loop_ = &own;
            ready_ = true;
            own.run();
            loop_ = nullptr;
        });
        while (!ready_) std::this_thread::yield();
    }
    // The loop must be stopped before the join, because the thread stays inside `run()` until then
    // and the join would wait without end.
    ~TapThread() {
        loop_->stop();
        thread_.join();
    }
    RunLoop& loop() { return *loop_; }

private:
    // Set after `loop_` is written. As an atomic it also makes that plain pointer visible to the
    // constructing thread.
    std::atomic<bool> ready_{false};
    RunLoop* loop_ = nullptr;
    std::thread thread_;
};

// Record and switches shared by a tap callback and the test, possibly on two threads. `m` guards
// `seen` and `block`; `release` wakes a callback held by `block`.
struct TapLog {
    std::mutex m;
    std::vector<std::pair<CGEventType, std::thread::id>> seen;
    bool swallowDowns = false;
    bool block = false;
    std::condition_variable release;
};

// Logs the event and the thread it ran on, then holds, swallows or passes it as the log's switches
// say. `user` must be a `TapLog` that outlives the tap's deliveries.
CGEventRef tapCallback(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* user) {
    auto log = static_cast<TapLog*>(user);
    std::unique_lock lock(log->m);
    // Logged before any waiting, so an event shows in `seen` even while its callback is still
    // held.
    log->seen.emplace_back(type, std::this_thread::get_id());
    // Waiting gives up the mutex, so the test can read the log and clear `block` meanwhile. The
    // time-out notice is exempt, since it has to be recorded and not held.
    if (log->block && type != kCGEventTapDisabledByTimeout) log->release.wait(lock, [&] { return !log->block; });
    // Returning null from an active tap swallows the event; a listen-only tap's return value has
    // no such effect.
    if (log->swallowDowns && type == kCGEventLeftMouseDown) return nullptr;
    return event;
}

class Input : public test::DeskFixture {
protected:
    // Keeps draining the fixture's loop while it waits for the condition. Use this when the
    // awaited result needs work on the test's own loop; `test::eventually` without a drain is
    // enough when another thread does the work.
    bool until(const std::function<bool()>& condition) {
        return test::eventually(condition, 10.0, [&] { loop.drain(); });
    }
    // Posts press and release at one point and returns without waiting, so callers must wait for
    // the routing themselves.
    void click(CGPoint p) {
        desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, p, kCGMouseButtonLeft));
        desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseUp, p, kCGMouseButtonLeft));
    }
    // Copies the types under the lock, so a callback on another thread can go on logging while the
    // test compares.
    std::vector<CGEventType> seenTypes(TapLog& log) {
        std::lock_guard lock(log.m);
        std::vector<CGEventType> out;
        for (auto& [t, id] : log.seen) out.push_back(t);
        return out;
    }
};

TEST_F(Input, ActiveTapOnItsOwnThreadSwallowsWhatItClaims) {
    TapThread thread;
    TapLog log;
    log.swallowDowns = true;
    auto tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                                CGEventMaskBit(kCGEventLeftMouseDown) | CGEventMaskBit(kCGEventLeftMouseUp), &tapCallback, &log);
    ASSERT_TRUE(tap);
    // The loop that holds the source decides where the callback runs, which the thread id
    // comparison below confirms.
    CFRunLoopAddSource(thread.loop(), CFMachPortCreateRunLoopSource(tap));
    std::vector<CGEventType> monitored;
    desk->setForeignEventSink([&](const DeskEvent& e) { monitored.push_back(e.type()); });

    pid_t pid = launchApp("Safari");
    // Opened first, so the second window lies in front of it. The click at (200, 200) hits this
    // one alone, as the other starts at x = 600.
    uint32_t back = openWindow(pid, CGRect(100, 100, 400, 300));
    openWindow(pid, CGRect(600, 100, 400, 300));
    click({200, 200});
    desk->waitEventsRouted();
    EXPECT_EQ(seenTypes(log), (std::vector<CGEventType>{kCGEventLeftMouseDown, kCGEventLeftMouseUp}));
    EXPECT_NE(log.seen[0].second, std::this_thread::get_id());
    loop.drain();
    // The swallowed press never reached the window: it stays behind; the release passed on.
    EXPECT_NE(desk->windows().front().number, back);
    EXPECT_EQ(monitored, (std::vector<CGEventType>{kCGEventLeftMouseUp}));
    // With the tap off, the same click brings the window forward and the log stays at two entries.
    // This shows that the tap was what held the first press back.
    CGEventTapEnable(tap, false);
    click({200, 200});
    ASSERT_TRUE(until([&] { return desk->windows().front().number == back; }));
    EXPECT_EQ(seenTypes(log).size(), 2u);
}

TEST_F(Input, SlowTapIsDisabledByTimeOutAndToldSo) {
    desk->setTapTimeout(0.05);
    TapThread thread;
    TapLog log;
    log.block = true;
    auto tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                                CGEventMaskBit(kCGEventKeyDown), &tapCallback, &log);
    CFRunLoopAddSource(thread.loop(), CFMachPortCreateRunLoopSource(tap));
    desk->post(CGEventCreateKeyboardEvent(kVK::ANSI_A, true));
    // Returns although the callback is still held, because the desk stops waiting for it after
    // 0.05 seconds and disables the tap.
    desk->waitEventsRouted();
    EXPECT_FALSE(CGEventTapIsEnabled(tap));
    {
        // Cleared under the mutex the callback waits with, so the change cannot slip between its
        // test of `block` and its going to sleep.
        std::lock_guard lock(log.m);
        log.block = false;
    }
    log.release.notify_all();
    // The key was logged before the block and the notice follows once the callback returns, hence
    // two entries in that order. The tap has its own thread, so this loop needs no draining.
    ASSERT_TRUE(test::eventually([&] { return seenTypes(log).size() == 2; }));
    EXPECT_EQ(seenTypes(log), (std::vector<CGEventType>{kCGEventKeyDown, kCGEventTapDisabledByTimeout}));
    CGEventTapEnable(tap, true);
    EXPECT_TRUE(CGEventTapIsEnabled(tap));
}

// A tap whose loop is busy with other work past the time-out: the press goes on without it, and the
// tap, told it was disabled, never gets that press afterwards, when acting on it would handle it a
// second time after whatever took it on.
TEST_F(Input, APressATapWasTooBusyToTakeGoesOnAndNeverReachesItLater) {
    desk->setTapTimeout(0.05);
    TapLog log;
    // Were the press delivered late after all, this tap would swallow it and log it, so both
    // checks below would notice.
    log.swallowDowns = true;
    auto tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                                CGEventMaskBit(kCGEventLeftMouseDown), &tapCallback, &log);
    ASSERT_TRUE(tap);
    // This thread runs the tap's loop and is busy waiting for the desk while it routes the press.
    CFRunLoopAddSource(loop, CFMachPortCreateRunLoopSource(tap));
    std::vector<CGEventType> passed;
    desk->setForeignEventSink([&](const DeskEvent& e) { passed.push_back(e.type()); });
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {200, 200}, kCGMouseButtonLeft));
    // Blocks the thread that should serve the tap. The desk's 0.05 seconds run out here, and the
    // drain that follows finds the notice but no press.
    desk->waitEventsRouted();
    loop.drain();
    EXPECT_EQ(passed, std::vector<CGEventType>{kCGEventLeftMouseDown}) << "the press went on without the tap";
    EXPECT_EQ(seenTypes(log), std::vector<CGEventType>{kCGEventTapDisabledByTimeout});
    EXPECT_FALSE(CGEventTapIsEnabled(tap));
    // Ends the tap while `log`, which its callback writes to, still exists; the fixture's loop
    // lasts longer than this test's locals.
    CFMachPortInvalidate(tap);
}

TEST_F(Input, SecureInputDisablesActiveTapsAndTellsThem) {
    TapLog log;
    auto active = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                                   CGEventMaskBit(kCGEventKeyDown), &tapCallback, &log);
    auto listener = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                                     CGEventMaskBit(kCGEventKeyDown), &tapCallback, &log);
    CFRunLoopAddSource(loop, CFMachPortCreateRunLoopSource(active));
    CFRunLoopAddSource(loop, CFMachPortCreateRunLoopSource(listener));
    // Both taps write to the same log, so the single entry expected below shows that the active
    // tap was told and the listener was not.
    desk->disableTapsForUserInput();
    loop.drain();
    EXPECT_FALSE(CGEventTapIsEnabled(active));
    EXPECT_TRUE(CGEventTapIsEnabled(listener));
    EXPECT_EQ(seenTypes(log), std::vector<CGEventType>{kCGEventTapDisabledByUserInput});
}

TEST_F(Input, PressOnTheBareDesktopBringsTheFinderForward) {
    pid_t finder = launchApp("Finder", "com.apple.finder");
    pid_t other = launchApp("Safari");
    openWindow(other, CGRect(100, 100, 400, 300));
    desk->activate(other);
    // The point lies outside the one open window, which spans x 100 to 500 and y 100 to 400. No
    // window takes the press, and the Finder comes forward without having a window of its own.
    click({1000, 700});
    ASSERT_TRUE(until([&] { return desk->frontmost() == finder; }));
}

TEST_F(Input, ListenOnlyTapWatchesAndNeedsTheGrant) {
    TapLog log;
    log.swallowDowns = true;  // ignored: a listener cannot swallow
    auto tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                                CGEventMaskBit(kCGEventLeftMouseDown) | CGEventMaskBit(kCGEventGestureSwipe), &tapCallback, &log);
    CFRunLoopAddSource(loop, CFMachPortCreateRunLoopSource(tap));
    pid_t pid = launchApp("Mail");
    uint32_t back = openWindow(pid, CGRect(100, 100, 400, 300));
    openWindow(launchApp("Notes"), CGRect(600, 100, 400, 300));
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {200, 200}, kCGMouseButtonLeft));
    desk->post(CGEventCreate(kCGEventGestureSwipe));
    // Both events must be logged and the window raised as well, which proves that the press went
    // on although the callback returned null for it.
    ASSERT_TRUE(until([&] { return seenTypes(log).size() == 2 && desk->windows().front().number == back; }));
    EXPECT_EQ(*desk->frontmost(), pid);

    desk->setTrusted(false);
    // Without the grant no tap is created at all, not even a listening one, so callers must test
    // the result before using it.
    EXPECT_FALSE(CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                                  kCGEventMaskForAllEvents, &tapCallback, &log));
}

// Collects the id given when the hot key was registered. `user` must point to a
// `std::vector<uint32_t>`, and an event without that parameter is skipped without an error.
OSStatus hotKeyHandler(EventHandlerCallRef, EventRef event, void* user) {
    EventHotKeyID id;
    if (GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof id, nullptr, &id) == noErr)
        static_cast<std::vector<uint32_t>*>(user)->push_back(id.id);
    return noErr;
}

TEST_F(Input, HotKeysFireWhicheverAppIsInFrontAndSwallowTheKey) {
    std::vector<uint32_t> fired;
    EventTypeSpec spec{kEventClassKeyboard, kEventHotKeyPressed};
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), &hotKeyHandler, 1, &spec, &fired, nullptr), noErr);
    const uint32_t hyper = controlKey | optionKey | cmdKey;
    EventHotKeyRef ref = nullptr;
    ASSERT_EQ(RegisterEventHotKey(kVK::ANSI_T, hyper, {fourCharCode("VORN"), 1}, GetApplicationEventTarget(), 0, &ref), noErr);
    EventHotKeyRef again = nullptr;
    // Key and modifiers decide whether a hot key is taken. A different id does not help, and a
    // combination held by another application is refused in the same way.
    EXPECT_EQ(RegisterEventHotKey(kVK::ANSI_T, hyper, {fourCharCode("VORN"), 2}, GetApplicationEventTarget(), 0, &again),
              eventHotKeyExistsErr);
    desk->holdForeignHotKey(kVK::Space, cmdKey);
    EXPECT_EQ(RegisterEventHotKey(kVK::Space, cmdKey, {fourCharCode("VORN"), 3}, GetApplicationEventTarget(), 0, &again),
              eventHotKeyExistsErr);
    // Arranges a failure for one combination and checks that the caller gets that very status
    // back.
    desk->failHotKey(kVK::ANSI_J, hyper, -9879);
    EXPECT_EQ(RegisterEventHotKey(kVK::ANSI_J, hyper, {fourCharCode("VORN"), 5}, GetApplicationEventTarget(), 0, &again),
              -9879);

    std::vector<CGKeyCode> typed;
    desk->setForeignEventSink([&](const DeskEvent& e) {
        if (e.type() == kCGEventKeyDown) typed.push_back(e.keyCode());
    });
    desk->activate(launchApp("TextEdit"));
    // The modifier change is posted before the key, which carries no flags of its own here. The
    // closing change without flags lets go of the modifiers, so they cannot leak into the next
    // press.
    auto press = [&](CGKeyCode key, CGEventFlags flags) {
        auto mods = CGEventCreate(kCGEventFlagsChanged);
        mods->flags = flags;
        desk->post(mods);
        desk->post(CGEventCreateKeyboardEvent(key, true));
        desk->post(CGEventCreateKeyboardEvent(key, false));
        auto none = CGEventCreate(kCGEventFlagsChanged);
        desk->post(none);
    };
    press(kVK::ANSI_T, kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand);
    press(kVK::ANSI_T, kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand | kCGEventFlagMaskShift);
    press(kVK::ANSI_T, kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand | kCGEventFlagMaskAlphaShift);
    // The first and third presses fire, since Caps Lock does not count towards the combination.
    // The second has Shift added, matches nothing and is typed, which gives two fired and one
    // typed.
    ASSERT_TRUE(until([&] { return fired.size() == 2 && typed.size() == 1; }));
    EXPECT_EQ(fired, (std::vector<uint32_t>{1, 1}));

    ASSERT_EQ(UnregisterEventHotKey(ref), noErr);
    // The reference is dead after the first call, so using it again is an error and not a silent
    // success.
    EXPECT_EQ(UnregisterEventHotKey(ref), eventHotKeyInvalidErr);
    press(kVK::ANSI_T, kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand);
    // The same press now reaches the application, raising `typed` from one to two while `fired`
    // stays at two.
    ASSERT_TRUE(until([&] { return typed.size() == 2; }));
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(Input, EventSourceStateFollowsTheDevices) {
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {10, 40}, kCGMouseButtonLeft));
    auto mods = CGEventCreate(kCGEventFlagsChanged);
    mods->flags = kCGEventFlagMaskAlternate;
    CGEventSetIntegerValueField(mods, kCGKeyboardEventKeycode, kVK::RightOption);
    desk->post(mods);
    desk->post(CGEventCreateKeyboardEvent(kVK::ANSI_Z, true));
    // Nothing waits for the routing before these questions, so device state has to be up to date
    // as soon as `post` returns.
    EXPECT_TRUE(CGEventSourceButtonState(kCGEventSourceStateCombinedSessionState, kCGMouseButtonLeft));
    EXPECT_FALSE(CGEventSourceButtonState(kCGEventSourceStateCombinedSessionState, kCGMouseButtonRight));
    EXPECT_TRUE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, kVK::ANSI_Z));
    EXPECT_EQ(CGEventSourceFlagsState(kCGEventSourceStateCombinedSessionState), kCGEventFlagMaskAlternate);
    clock->advance(2.5);
    // Time comes from the fixture's clock, so the age is exactly the 2.5 seconds it was advanced.
    EXPECT_DOUBLE_EQ(CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState, kCGEventKeyDown), 2.5);
    // No move was posted, and an event type that has not occurred reports an enormous age instead
    // of zero, which would read as just now.
    EXPECT_GT(CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState, kCGEventMouseMoved), 1e9);
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseUp, {10, 40}, kCGMouseButtonLeft));
    desk->post(CGEventCreateKeyboardEvent(kVK::ANSI_Z, false));
    EXPECT_FALSE(CGEventSourceButtonState(kCGEventSourceStateCombinedSessionState, kCGMouseButtonLeft));
    EXPECT_FALSE(CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, kVK::ANSI_Z));
}

// Notes the notification's name. `user` must be a `std::vector<std::string>` that lives as long as
// the observer can call.
void noteMoves(const AXObserverRef&, const AXUIElementRef&, const std::string& name, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
}

TEST_F(Input, ClickFocusesAnotherAppsWindowAndTitleBarDragMovesIt) {
    pid_t a = launchApp("A");
    pid_t b = launchApp("B");
    uint32_t wa = openWindow(a, CGRect(100, 100, 400, 300));
    openWindow(b, CGRect(600, 100, 400, 300));
    desk->activate(b);
    std::vector<std::string> heard;
    AXObserverRef obs;
    AXObserverCreate(a, &noteMoves, &obs);
    AXObserverAddNotification(obs, AXUIElementCreateApplication(a), "AXWindowMoved", &heard);
    CFRunLoopAddSource(loop, AXObserverGetRunLoopSource(obs));

    // The press lands 10 points below the window's top edge, in the title bar. The drag by (50,
    // 20) then takes the origin from (100, 100) to (150, 120).
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {200, 110}, kCGMouseButtonLeft));
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDragged, {250, 130}, kCGMouseButtonLeft));
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseUp, {250, 130}, kCGMouseButtonLeft));
    // A drag after the release has nothing to move. Were it still tied to the window, the bounds
    // and the number of notifications below would differ.
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDragged, {300, 200}, kCGMouseButtonLeft));
    desk->waitEventsRouted();
    EXPECT_EQ(*desk->frontmost(), a);
    EXPECT_EQ(desk->windows().front().number, wa);
    EXPECT_EQ(desk->window(wa)->bounds, CGRect(150, 120, 400, 300));
    ASSERT_TRUE(until([&] { return heard.size() == 1; }));
}

TEST_F(Input, OwnWindowsEventsReachTheOwnSinkAndOthersTheForeignSink) {
    DeskWindow own;
    own.bounds = CGRect(0, 25, 200, 400);
    uint32_t mine = desk->registerOwnWindow(own);
    uint32_t theirs = openWindow(launchApp("Safari"), CGRect(400, 100, 300, 300));
    std::vector<std::string> seen;
    desk->setForeignEventSink([&](const DeskEvent& e) { seen.push_back("foreign #" + std::to_string(e.windowNumber())); });
    desk->setOwnEventSink([&](const DeskEvent& e) { seen.push_back("own #" + std::to_string(e.windowNumber())); });
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {50, 100}, kCGMouseButtonLeft));
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {500, 200}, kCGMouseButtonLeft));
    ASSERT_TRUE(until([&] { return seen.size() == 2; }));
    // Window numbers are compared as well as sinks, so an event sent to the right sink for the
    // wrong window also fails.
    EXPECT_EQ(seen, (std::vector<std::string>{"own #" + std::to_string(mine), "foreign #" + std::to_string(theirs)}));
    // Without the Accessibility grant other applications' keys stay unseen; clicks do not.
    desk->setTrusted(false);
    desk->post(CGEventCreateKeyboardEvent(kVK::ANSI_A, true));
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, {500, 200}, kCGMouseButtonLeft));
    ASSERT_TRUE(until([&] { return seen.size() >= 3; }));
    // The key was posted before the click, but one stray event would satisfy the wait above.
    // Settling the desk and the loop once more gives an unwanted event time to show up.
    desk->waitEventsRouted();
    loop.drain();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), "foreign #" + std::to_string(theirs));
}

TEST_F(Input, GestureEventsBecomeNSEventsExceptPrivateTypes) {
    auto swipe = CGEventCreate(kCGEventGestureSwipe);
    swipe->deltaX = 1;
    swipe->touchPhases = {NSTouchPhaseBegan, NSTouchPhaseMoved, NSTouchPhaseEnded};
    auto ns = DeskEvent::fromCGEvent(swipe);
    ASSERT_TRUE(ns);
    // The mask 7 takes in the began, moved and stationary phases. Of the three touches the ended
    // one, with value 8, falls outside it, which leaves two.
    EXPECT_EQ(ns->touchCount(7), 2u);
    EXPECT_EQ(ns->deltaX(), 1);
    EXPECT_FALSE(DeskEvent::fromCGEvent(CGEventCreate(kCGEventDockControl)));
    // A fraction stored in a field is kept for the double getter, while the integer getter gives
    // 0, so code that needs the fraction must ask for a double.
    CGEventSetDoubleValueField(swipe, 113, 0.5);
    EXPECT_EQ(CGEventGetIntegerValueField(swipe, 113), 0);
    EXPECT_EQ(CGEventGetDoubleValueField(swipe, 113), 0.5);
}

// The pointer's moves and drags reach a watcher once per turn of the loop with the newest point;
// clicks do not, nothing comes without the grant, and nothing after the watcher went.
TEST_F(Input, PointerMovesHandTheNewestPointOncePerTurn) {
    std::vector<CGPoint> heard;
    // Held by pointer so that the watcher can be destroyed in the middle of the test.
    auto moves = std::make_unique<PointerMoves>(loop, [&](CGPoint p) { heard.push_back(p); });
    ASSERT_TRUE(moves->listening());
    auto post = [&](CGEventType type, CGPoint p) { desk->post(CGEventCreateMouseEvent(type, p, kCGMouseButtonLeft)); };
    post(kCGEventMouseMoved, {10, 20});
    post(kCGEventMouseMoved, {30, 40});
    post(kCGEventLeftMouseDragged, {50, 60});
    desk->waitEventsRouted();
    loop.drain();
    // Three events were routed before the loop ran, and they shrink to one call carrying the last
    // point, (50, 60).
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].x, 50);
    EXPECT_EQ(heard[0].y, 60);

    post(kCGEventLeftMouseDown, {70, 80});
    desk->waitEventsRouted();
    loop.drain();
    EXPECT_EQ(heard.size(), 1u) << "a click is no move";

    post(kCGEventMouseMoved, {90, 100});
    desk->waitEventsRouted();
    // The move has been routed but not yet handed over when the watcher goes. The drain must then
    // drop it, as the callback would belong to a destroyed object.
    moves.reset();
    loop.drain();
    EXPECT_EQ(heard.size(), 1u) << "nothing reaches a watcher that went";

    desk->setTrusted(false);
    // Without the grant the watcher can still be built but does not listen, so owners should ask
    // `listening()` and not rely on construction.
    EXPECT_FALSE(PointerMoves(loop, [](CGPoint) {}).listening());
}

}  // namespace
}  // namespace vorn
