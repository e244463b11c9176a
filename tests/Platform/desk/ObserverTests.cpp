/*
 * Drives accessibility observers and workspace notifications against a simulated desk and checks
 * what is heard, and in which order. A test launches apps, registers names on an application or
 * window element, and puts the observer's source on the loop. It then changes windows through the
 * desk or through attribute writes. Accessibility callbacks run when the loop is drained, where
 * record() turns them into text lines in the fixture's shared Heard, so assertions on those lines
 * follow a drain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/desk/AXObserver.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/NSWorkspace.h"

namespace vorn {
namespace {

struct Heard {
    std::vector<std::string> lines;
};

// The refcon must be the Heard pointer given at registration, since the cast is unchecked. Each
// line is the name plus the element's window number, so a move of window 7 reads "AXWindowMoved
// #7". An element that stands for an application gives "#0".
void record(const AXObserverRef&, const AXUIElementRef& element, const std::string& name, void* refcon) {
    auto heard = static_cast<Heard*>(refcon);
    heard->lines.push_back(name + " #" + std::to_string(element->window));
}

class Observers : public test::DeskFixture {
protected:
    // Registers every name on the application element, so windows opened later are covered without
    // registering each one. The checks are EXPECT rather than ASSERT because a fatal assertion
    // cannot be used in a function that returns a value.
    AXObserverRef observe(pid_t pid, const std::vector<std::string>& names) {
        AXObserverRef obs;
        EXPECT_EQ(AXObserverCreate(pid, &record, &obs), kAXErrorSuccess);
        for (auto& n : names)
            EXPECT_EQ(AXObserverAddNotification(obs, AXUIElementCreateApplication(pid), n, &heard), kAXErrorSuccess);
        CFRunLoopAddSource(loop, AXObserverGetRunLoopSource(obs));
        return obs;
    }
    // Callbacks reach this member through a raw pointer. Lines pile up over the whole test and are
    // not cleared between drains.
    Heard heard;
};

TEST_F(Observers, NotificationsArriveInOrderOnTheMainLoop) {
    pid_t pid = launchApp("Safari");
    auto obs = observe(pid, {"AXWindowCreated", "AXFocusedWindowChanged", "AXWindowMiniaturized",
                             "AXWindowDeminiaturized"});
    uint32_t n = openWindow(pid, CGRect(100, 100, 600, 400));
    // Built by hand from kind, pid and window number. The registrations below accept it, so no
    // element has to be fetched from the desk first.
    auto w = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, n);
    for (auto name : {"AXUIElementDestroyed", "AXWindowMoved", "AXWindowResized"})
        ASSERT_EQ(AXObserverAddNotification(obs, w, name, &heard), kAXErrorSuccess);
    // Registering the same name on the same element again is refused with its own error and adds
    // no second delivery: the expected list holds a single move.
    EXPECT_EQ(AXObserverAddNotification(obs, w, "AXWindowMoved", &heard), kAXErrorNotificationAlreadyRegistered);

    AXUIElementSetAttributeValue(w, "AXSize", AXValueCreate(CGSize{500, 300}));
    AXUIElementSetAttributeValue(w, "AXPosition", AXValueCreate(CGPoint{50, 60}));
    AXUIElementSetAttributeValue(w, "AXPosition", AXValueCreate(CGPoint{50, 60}));  // no change: nothing heard
    AXUIElementSetAttributeValue(w, "AXMinimized", CFValue(true));
    AXUIElementSetAttributeValue(w, "AXMinimized", CFValue(false));
    desk->closeWindow(n);
    // Everything so far has happened on the desk, yet nothing may be recorded before drain() runs
    // the callbacks.
    EXPECT_TRUE(heard.lines.empty()) << "callbacks wait for the main loop";
    loop.drain();
    std::string id = " #" + std::to_string(n);
    // One line per real change, in the order the changes were made: 600x400 to 500x300 gives the
    // resize, (100, 100) to (50, 60) the move, and the repeated position nothing. A second focus
    // change for the same window falls between its return from the Dock and its destruction.
    std::vector<std::string> expected = {"AXWindowCreated" + id,        "AXFocusedWindowChanged" + id,
                                         "AXWindowResized" + id,        "AXWindowMoved" + id,
                                         "AXWindowMiniaturized" + id,   "AXWindowDeminiaturized" + id,
                                         "AXFocusedWindowChanged" + id, "AXUIElementDestroyed" + id};
    EXPECT_EQ(heard.lines, expected);
}

TEST_F(Observers, SourceOnNoLoopHearsNothingAndOtherAppsAreNotHeard) {
    pid_t a = launchApp("A");
    pid_t b = launchApp("B");
    AXObserverRef obs;
    ASSERT_EQ(AXObserverCreate(a, &record, &obs), kAXErrorSuccess);
    ASSERT_EQ(AXObserverAddNotification(obs, AXUIElementCreateApplication(a), "AXWindowCreated", &heard), kAXErrorSuccess);
    openWindow(a, CGRect(0, 30, 200, 200));
    loop.drain();
    EXPECT_TRUE(heard.lines.empty());
    // Adding the source late does not replay the window opened above. Only events from here on
    // count, which is why the list below has one entry and not two.
    CFRunLoopAddSource(loop, AXObserverGetRunLoopSource(obs));
    // Opened before the window of the observed app, so a leak between apps would show up as an
    // extra first line.
    openWindow(b, CGRect(0, 30, 200, 200));
    uint32_t n = openWindow(a, CGRect(0, 30, 200, 200));
    loop.drain();
    EXPECT_EQ(heard.lines, std::vector<std::string>{"AXWindowCreated #" + std::to_string(n)});
    // Taking the source off the loop silences the observer even though its registration was never
    // removed, so the count stays at 1.
    CFRunLoopRemoveSource(loop, AXObserverGetRunLoopSource(obs));
    openWindow(a, CGRect(0, 30, 200, 200));
    loop.drain();
    EXPECT_EQ(heard.lines.size(), 1u);
}

TEST_F(Observers, CreationAndRegistrationErrors) {
    AXObserverRef obs;
    // No app was launched with pid 4242, so creation itself fails.
    EXPECT_EQ(AXObserverCreate(4242, &record, &obs), kAXErrorIllegalArgument);
    pid_t pid = launchApp("Gone");
    ASSERT_EQ(AXObserverCreate(pid, &record, &obs), kAXErrorSuccess);
    // The app is running but has no window 9999, which separates a dead element from a dead
    // process.
    auto stale = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, 9999);
    EXPECT_EQ(AXObserverAddNotification(obs, stale, "AXWindowMoved", &heard), kAXErrorInvalidUIElement);
    // The failed add left nothing behind, so removal reports a missing registration rather than an
    // invalid element.
    EXPECT_EQ(AXObserverRemoveNotification(obs, stale, "AXWindowMoved"), kAXErrorNotificationNotRegistered);
    // The same pid succeeded a few lines up, so the changed result comes from the withdrawn trust
    // alone. This comes last because creating observers fails from here on.
    desk->setTrusted(false);
    EXPECT_EQ(AXObserverCreate(pid, &record, &obs), kAXErrorAPIDisabled);
}

TEST_F(Observers, DelayedAppearanceAndSelfMovesFollowTheClock) {
    pid_t pid = launchApp("Late");
    auto obs = observe(pid, {"AXWindowCreated", "AXWindowMoved"});
    DeskWindow w;
    w.pid = pid;
    w.bounds = CGRect(100, 100, 400, 300);
    w.appearAfter = 0.3;
    w.movesItself = CGRect(200, 150, 400, 300);
    w.movesAfter = 1.0;
    uint32_t n = *desk->openWindow(w);
    // Draining does not move the simulated clock, so the window is still waiting for its 0.3
    // seconds.
    loop.drain();
    EXPECT_FALSE(desk->window(n)->shown);
    loop.advance(0.3);
    EXPECT_TRUE(desk->window(n)->shown);
    // The clock now stands at 1.3, which is past the move whether its 1.0 is counted from opening
    // or from appearing at 0.3.
    loop.advance(1.0);
    loop.drain();
    EXPECT_EQ(desk->window(n)->bounds, CGRect(200, 150, 400, 300));
    std::string id = " #" + std::to_string(n);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"AXWindowCreated" + id, "AXWindowMoved" + id}));
}

TEST_F(Observers, NewTabReplacesTheWindowInItsFrame) {
    pid_t pid = launchApp("Finder");
    auto obs = observe(pid, {"AXWindowCreated"});
    uint32_t old = openWindow(pid, CGRect(100, 100, 700, 500), "Documents");
    uint32_t tab = *desk->addTab(old, "Downloads");
    loop.drain();
    EXPECT_EQ(desk->window(tab)->bounds, CGRect(100, 100, 700, 500));
    EXPECT_TRUE(desk->window(old)->tabHidden);
    // Only the last line is compared, because opening the first window was heard as well.
    EXPECT_EQ(heard.lines.back(), "AXWindowCreated #" + std::to_string(tab));
    CFValue v;
    ASSERT_EQ(AXUIElementCopyAttributeValue(AXUIElementCreateApplication(pid), "AXWindows", &v), kAXErrorSuccess);
    // The app's window list holds just the tab in front. The hidden one still exists on the desk
    // but is left out.
    ASSERT_EQ(v.array()->size(), 1u);
    EXPECT_EQ((*v.array())[0].element()->get()->window, tab);
    // Selecting the old tab swaps the two flags, so one window of the pair is hidden at a time.
    ASSERT_TRUE(desk->selectTab(old));
    EXPECT_FALSE(desk->window(old)->tabHidden);
    EXPECT_TRUE(desk->window(tab)->tabHidden);
}

TEST_F(Observers, DockExposeNotificationsReachTheDockObserver) {
    pid_t dock = launchApp("Dock", "com.apple.dock");
    auto obs = observe(dock, {"AXExposeShowAllWindows", "AXExposeExit"});
    // The result says whether the application exists, not whether anybody listens: the
    // unregistered name below also returns true, while the unknown pid returns false.
    EXPECT_TRUE(desk->notifyApplication(dock, "AXExposeShowAllWindows"));
    EXPECT_TRUE(desk->notifyApplication(dock, "AXExposeShowDesktop"));  // not registered: not heard
    EXPECT_TRUE(desk->notifyApplication(dock, "AXExposeExit"));
    EXPECT_FALSE(desk->notifyApplication(4242, "AXExposeExit"));
    loop.drain();
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"AXExposeShowAllWindows #0", "AXExposeExit #0"}));
}

TEST_F(Observers, WorkspaceNotificationsCarryTheApplication) {
    std::vector<std::string> seen;
    auto& center = NSWorkspace::shared().notificationCenter();
    // Subscribed before the app is launched, since the launch is the first event expected.
    for (auto name : {NSWorkspaceDidLaunchApplicationNotification, NSWorkspaceDidActivateApplicationNotification,
                      NSWorkspaceDidHideApplicationNotification, NSWorkspaceDidUnhideApplicationNotification,
                      NSWorkspaceDidTerminateApplicationNotification})
        center.addObserver(name, [&](const Notification& n) {
            seen.push_back(n.name + ":" + n.application->localizedName.value_or("?"));
        });
    pid_t pid = launchApp("Mail");
    desk->activate(pid);
    desk->hide(pid);
    desk->unhide(pid);
    desk->terminate(pid);
    loop.drain();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        std::string(NSWorkspaceDidLaunchApplicationNotification) + ":Mail",
                        std::string(NSWorkspaceDidActivateApplicationNotification) + ":Mail",
                        std::string(NSWorkspaceDidHideApplicationNotification) + ":Mail",
                        std::string(NSWorkspaceDidUnhideApplicationNotification) + ":Mail",
                        std::string(NSWorkspaceDidTerminateApplicationNotification) + ":Mail"}));
    // The process can no longer be looked up, yet its termination notice still carried the name
    // "Mail".
    EXPECT_FALSE(NSRunningApplication::withProcessIdentifier(pid));
}

}  // namespace
}  // namespace vorn
