/*
 * Builds display layouts on a simulated desk and checks what the screen, window-list, session and
 * workspace calls then report. A test changes the desk through the fixture's `desk`, then reads it
 * back either at once through query calls or, for notifications, after `loop.drain()` has
 * delivered them. Two coordinate systems meet here: the desk and window list count y downwards
 * from the primary display's top edge, while NSScreen and NSEvent count it upwards from that
 * display's bottom edge. Expected rectangles therefore depend on the height of the display that
 * stands first.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/desk/AXObserver.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/CGSession.h"
#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/WindowList.h"
#include "Platform/desk/NSWorkspace.h"

namespace vorn {
namespace {

class Displays : public test::DeskFixture {};

// Observer callback that notes which window a notification was about. `refcon` is cast without a
// check, so it must be the address of a `std::vector<uint32_t>` that lives as long as
// notifications can arrive.
void recordWindow(const AXObserverRef&, const AXUIElementRef& element, const std::string&, void* refcon) {
    static_cast<std::vector<uint32_t>*>(refcon)->push_back(element->window);
}

TEST_F(Displays, ScreensUseAppKitCoordinatesAndTakeOffMenuBarAndDock) {
    DeskDisplay side;
    // The y of -180 puts the top of this display above the primary's. Flipped for AppKit it
    // becomes 900 - (-180) - 1080 = 0, so both screens end up with the same bottom edge.
    side.frame = CGRect(1440, -180, 1920, 1080);
    side.vendor = 1552;
    side.model = 9;
    side.serial = 77;
    side.name = "Studio Display";
    side.scale = 1;
    uint32_t id = desk->addDisplay(side);
    auto screens = NSScreen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, CGRect(0, 0, 1440, 900));
    // Menu bar (25) at the top, Dock (48 + 16) at the bottom of the primary display.
    EXPECT_EQ(screens[0].visibleFrame, CGRect(0, 64, 1440, 900 - 25 - 64));
    EXPECT_EQ(screens[1].frame, CGRect(1440, 0, 1920, 1080));
    // The menu bar takes 25 points off this screen too, 1080 - 25 = 1055, but the Dock takes
    // nothing because it sits on the primary display.
    EXPECT_EQ(screens[1].visibleFrame, CGRect(1440, 0, 1920, 1055));
    EXPECT_EQ(screens[1].deviceDescription.at("NSScreenNumber").integer(), int64_t(id));
    EXPECT_EQ(screens[1].localizedName, "Studio Display");
    EXPECT_EQ(screens[1].backingScaleFactor, 1);
    EXPECT_EQ(CGDisplaySerialNumber(id), 77u);
    EXPECT_EQ(CGDisplayVendorNumber(id), 1552u);
    // Vendor, model and serial are set but no UUID is, and the call then yields nothing. Code that
    // identifies displays has to cope with that.
    EXPECT_FALSE(CGDisplayCreateUUIDFromDisplayID(id));
    EXPECT_TRUE(CGDisplayIsBuiltin(CGMainDisplayID()));

    // A hidden Dock still keeps a strip of 4 points at its edge. On the left that gives x = 4 and
    // width 1440 - 4 = 1436, while the height loses just the menu bar, 900 - 25 = 875.
    desk->setDockPreferences({"left", true, 48});
    EXPECT_EQ(NSScreen::screens()[0].visibleFrame, CGRect(4, 0, 1436, 875));
}

TEST_F(Displays, ChangesPostScreenParametersAndSleepWakeNotifications) {
    int changes = 0;
    std::vector<std::string> workspace;
    auto screens = NotificationCenter::defaultCenter().observe(NSApplicationDidChangeScreenParametersNotification,
                                                               [&](const Notification&) { ++changes; });
    for (auto n : {NSWorkspaceScreensDidSleepNotification, NSWorkspaceScreensDidWakeNotification})
        NSWorkspace::shared().notificationCenter().addObserver(n, [&](const Notification& x) { workspace.push_back(x.name); });
    DeskDisplay d;
    d.frame = CGRect(1440, 0, 1280, 800);
    // Makes the screen's device description leave out its number, so readers must look the key up
    // before using it.
    d.reportsNumber = false;
    uint32_t id = desk->addDisplay(d);
    EXPECT_FALSE(NSScreen::screens()[1].deviceDescription.count("NSScreenNumber"));
    desk->setDisplayFrame(id, CGRect(1440, 0, 2560, 1440));
    // Index 0 is the main display's place, so reordering alone changes what `CGMainDisplayID`
    // returns.
    desk->moveDisplay(id, 0);
    EXPECT_EQ(CGMainDisplayID(), id);
    desk->removeDisplay(id);
    loop.drain();
    // Adding, resizing, reordering and removing give one notification apiece. They are counted
    // after a single drain, which shows that changes made in the same turn are not merged.
    EXPECT_EQ(changes, 4);
    desk->setDisplaysAsleep(true);
    EXPECT_TRUE(CGDisplayIsAsleep(CGMainDisplayID()));
    desk->setDisplaysAsleep(false);
    loop.drain();
    EXPECT_EQ(workspace, (std::vector<std::string>{NSWorkspaceScreensDidSleepNotification, NSWorkspaceScreensDidWakeNotification}));
}

// The screen list is kept between questions: every change of the displays, the menu bar or the Dock
// shows in the very next list, before its notification has even been delivered, and a desk installed
// in place of another is asked afresh.
TEST_F(Displays, TheScreenListFollowsEveryChangeAtOnceAndEachDeskKeepsItsOwn) {
    // Pairs the full and visible frame of each screen in list order, so one comparison covers
    // geometry, order and number of screens.
    auto frames = [] {
        std::vector<std::pair<CGRect, CGRect>> out;
        for (const auto& screen : NSScreen::screens()) out.emplace_back(screen.frame, screen.visibleFrame);
        return out;
    };
    using Frames = std::vector<std::pair<CGRect, CGRect>>;
    EXPECT_EQ(frames(), (Frames{{CGRect(0, 0, 1440, 900), CGRect(0, 64, 1440, 811)}}));
    DeskDisplay side;
    side.frame = CGRect(1440, 0, 1280, 800);
    uint32_t id = 0;
    // One change and the complete list expected right after it. The steps build on one another, so
    // moving or dropping one alters the expected frames of those that follow.
    struct Step {
        const char* change;
        std::function<void()> make;
        Frames after;
    };
    // The lambdas capture `id` by reference because the first step is what fills it in. The flip
    // gives 900 - 800 = 100 for the added display and 900 - 1080 = -180 once it has grown. A
    // 30-point menu bar leaves 900 - 30 - 64 = 806, and hiding the Dock leaves 900 - 30 - 4 = 866.
    // After the reorder the 1080-high display is the reference, so the other one moves to y = 1080
    // - 900 = 180 and the Dock's strip changes screens.
    const Step steps[] = {
        {"a display added", [&] { id = desk->addDisplay(side); },
         {{CGRect(0, 0, 1440, 900), CGRect(0, 64, 1440, 811)}, {CGRect(1440, 100, 1280, 800), CGRect(1440, 100, 1280, 775)}}},
        {"its frame changed", [&] { desk->setDisplayFrame(id, CGRect(1440, 0, 1920, 1080)); },
         {{CGRect(0, 0, 1440, 900), CGRect(0, 64, 1440, 811)}, {CGRect(1440, -180, 1920, 1080), CGRect(1440, -180, 1920, 1055)}}},
        {"the menu bar taller", [&] { desk->setMenuBarHeight(30); },
         {{CGRect(0, 0, 1440, 900), CGRect(0, 64, 1440, 806)}, {CGRect(1440, -180, 1920, 1080), CGRect(1440, -180, 1920, 1050)}}},
        {"the Dock hidden", [&] { desk->setDockPreferences({"bottom", true, 48}); },
         {{CGRect(0, 0, 1440, 900), CGRect(0, 4, 1440, 866)}, {CGRect(1440, -180, 1920, 1080), CGRect(1440, -180, 1920, 1050)}}},
        {"the order changed", [&] { desk->moveDisplay(id, 0); },
         {{CGRect(1440, 0, 1920, 1080), CGRect(1440, 4, 1920, 1046)}, {CGRect(0, 180, 1440, 900), CGRect(0, 180, 1440, 870)}}},
        {"a display removed", [&] { desk->removeDisplay(id); }, {{CGRect(0, 0, 1440, 900), CGRect(0, 4, 1440, 866)}}},
    };
    for (const auto& step : steps) {
        step.make();
        EXPECT_EQ(frames(), step.after) << step.change;
        // The second question, with no change in between, checks that a list already kept is as
        // right as one just built.
        EXPECT_EQ(frames(), step.after) << step.change << ", asked again";
    }

    auto other = std::make_shared<Desk>(loop);
    DeskDisplay wide;
    wide.frame = CGRect(0, 0, 3000, 1000);
    other->setDisplays({wide});
    // With no Dock the new desk loses just its menu bar, 1000 - 25 = 975. The 30-point bar set
    // earlier belongs to the fixture's desk and does not carry over.
    other->setDockPreferences({"none", false, 48});
    Desk::install(other);
    EXPECT_EQ(frames(), (Frames{{CGRect(0, 0, 3000, 1000), CGRect(0, 0, 3000, 975)}})) << "another desk's screens";
    // Puts the fixture's desk back, which still has its taller menu bar and hidden Dock: 900 - 30
    // - 4 = 866.
    Desk::install(desk);
    EXPECT_EQ(frames(), (Frames{{CGRect(0, 0, 1440, 900), CGRect(0, 4, 1440, 866)}})) << "this desk's again";
    // Settles the loop and the second desk's event routing before the local pointer to that desk
    // goes out of scope.
    loop.drain();
    other->waitEventsRouted();
}

TEST_F(Displays, LockAndScreensaverReachTheDistributedCentreAndTheSession) {
    std::vector<std::string> seen;
    for (auto n : {kScreenIsLocked, kScreenIsUnlocked, kScreensaverDidStart, kScreensaverDidStop})
        NSDistributedNotificationCenter::defaultCenter().addObserver(n, [&](const Notification& x) { seen.push_back(x.name); });
    desk->setScreenLocked(true);
    EXPECT_TRUE(CFBooleanGetValue(CGSessionCopyCurrentDictionary()->at("CGSSessionScreenIsLocked")));
    desk->setScreenLocked(false);
    // Unlocking removes the key instead of setting it to false, so a reader must treat a missing
    // key as unlocked.
    EXPECT_FALSE(CGSessionCopyCurrentDictionary()->count("CGSSessionScreenIsLocked"));
    desk->setScreensaverRunning(true);
    // The running screensaver is visible as an application with this bundle identifier, and it has
    // gone again once the screensaver stops.
    EXPECT_EQ(NSRunningApplication::withBundleIdentifier("com.apple.ScreenSaver.Engine").size(), 1u);
    desk->setScreensaverRunning(false);
    loop.drain();
    EXPECT_EQ(seen, (std::vector<std::string>{kScreenIsLocked, kScreenIsUnlocked, kScreensaverDidStart, kScreensaverDidStop}));
    EXPECT_TRUE(NSRunningApplication::withBundleIdentifier("com.apple.ScreenSaver.Engine").empty());
}

TEST_F(Displays, ADisplayThatGoesHandsItsWindowsAndThePointerToOneThatRemains) {
    DeskDisplay side;
    side.frame = CGRect(1440, 0, 1280, 800);
    uint32_t sideID = desk->addDisplay(side);
    pid_t pid = launchApp("Safari");
    // The three windows cover the cases: x = 1600 lies on the side display (1440 to 2720), (5000,
    // 5000) lies on no display, and (100, 100) lies on the primary.
    uint32_t there = openWindow(pid, CGRect(1600, 100, 600, 400), "There");
    uint32_t parked = openWindow(pid, CGRect(5000, 5000, 300, 200), "Parked");
    uint32_t here = openWindow(pid, CGRect(100, 100, 400, 300), "Here");
    std::vector<uint32_t> moved;
    AXObserverRef observer;
    ASSERT_EQ(AXObserverCreate(pid, &recordWindow, &observer), kAXErrorSuccess);
    AXObserverAddNotification(observer, AXUIElementCreateApplication(pid), "AXWindowMoved", &moved);
    CFRunLoopAddSource(loop, AXObserverGetRunLoopSource(observer));
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{2000, 300}, kCGMouseButtonLeft));
    // The pointer has to be on the side display before that display goes, or the later check of
    // its location would prove nothing.
    desk->waitEventsRouted();

    ASSERT_TRUE(desk->removeDisplay(sideID));
    loop.drain();
    // This frame is in the desk's own downward coordinates, like the window bounds, so the two can
    // be compared without a flip.
    CGRect visible = desk->visibleFrame(desk->displays()[0]);
    EXPECT_TRUE(visible.contains(desk->window(there)->bounds)) << "moved onto the display that remains";
    EXPECT_EQ(desk->window(there)->bounds.size, CGSize(600, 400));
    EXPECT_EQ(desk->window(here)->bounds, CGRect(100, 100, 400, 300)) << "a window on the remaining display stays";
    EXPECT_EQ(desk->window(parked)->bounds.origin, CGPoint(5000, 5000)) << "one that was on no display is left alone";
    // One entry means that the rescued window was reported once and that the two windows left in
    // place caused no notification.
    EXPECT_EQ(moved, std::vector<uint32_t>{there});
    EXPECT_TRUE(desk->displays()[0].frame.contains(desk->mouseLocation()));

    // Shrinking the display pulls in what would fall off it.
    ASSERT_TRUE(desk->setDisplayFrame(desk->displays()[0].id, CGRect(0, 0, 150, 120)));
    // Intersecting is all that can be asked here, since neither a 600 by 400 nor a 400 by 300
    // window fits inside 150 by 120.
    for (uint32_t n : {there, here}) EXPECT_TRUE(desk->displays()[0].frame.intersects(desk->window(n)->bounds)) << n;
}

TEST_F(Displays, SystemWindowsSitAtTheirLevelsAndFollowTheDisplays) {
    launchApp("Dock", "com.apple.dock");
    launchApp("Notification Center", "com.apple.notificationcenterui");
    desk->setSystemWindows(true);
    desk->postBanner({"b1", "Mail", "t", "b", false, false});  // its window shows while a banner shows
    // Groups the layers of on-screen windows by owner name and keeps the list's order within a
    // group. Entries without an owner name go under the empty string, because `at` would throw on
    // the missing key.
    auto levels = [] {
        std::map<std::string, std::vector<int64_t>> byTitle;
        auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
        for (auto& e : *list) {
            auto& d = *e.dictionary();
            std::string owner = d.count(kCGWindowOwnerName) ? *d.at(kCGWindowOwnerName).string() : "";
            byTitle[owner].push_back(*d.at(kCGWindowLayer).integer());
        }
        return byTitle;
    };
    auto seen = levels();
    EXPECT_EQ(seen["Window Server"], std::vector<int64_t>{CGWindowLevelForKey(CGWindowLevelKey::MainMenu)});
    EXPECT_EQ(seen["Dock"], (std::vector<int64_t>{CGWindowLevelForKey(CGWindowLevelKey::Dock),
                                                  CGWindowLevelForKey(CGWindowLevelKey::Desktop)}));
    ASSERT_EQ(seen["Notification Center"].size(), 1u);
    EXPECT_GT(seen["Notification Center"][0], CGWindowLevelForKey(CGWindowLevelKey::Dock));
    EXPECT_TRUE(NSWorkspace::shared().runningApplications().size() == 3u) << "the window server is no application";

    DeskDisplay side;
    side.frame = CGRect(1440, 0, 1280, 800);
    uint32_t sideID = desk->addDisplay(side);
    // The Dock now owns one window of its own and two desktop pictures, and the window server has
    // one menu bar for each of the two displays.
    EXPECT_EQ(levels()["Dock"].size(), 3u) << "a display added later gets its desktop picture";
    EXPECT_EQ(levels()["Window Server"].size(), 2u);
    desk->removeDisplay(sideID);
    EXPECT_EQ(levels()["Dock"].size(), 2u);
    EXPECT_EQ(levels()["Window Server"].size(), 1u);
    desk->setSystemWindows(false);
    // Notification Center's window depends on its banner and not on the system-window switch, so
    // both must be ended before the desk is empty.
    desk->closeBanner("b1");
    EXPECT_TRUE(desk->windows().empty());
}

TEST_F(Displays, ShowDesktopLaysTheDocksFullScreenLayerOverEveryDisplay) {
    pid_t dock = launchApp("Dock", "com.apple.dock");
    DeskDisplay side;
    side.frame = CGRect(1440, 0, 1280, 800);
    desk->addDisplay(side);
    // What a window manager looks for: on-screen Dock windows above the normal level, below the
    // Dock's own, covering at least 95 % of a screen.
    auto sheets = [] {
        std::vector<CGRect> out;
        auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
        for (auto& e : *list) {
            auto& d = *e.dictionary();
            int64_t layer = *d.at(kCGWindowLayer).integer();
            // The owner is tested for presence before `at` reads it. The strict bounds leave out
            // ordinary windows at level 0 and the Dock's own window at the Dock level.
            if (d.count(kCGWindowOwnerName) && *d.at(kCGWindowOwnerName).string() == "Dock" && layer > 0 &&
                layer < CGWindowLevelForKey(CGWindowLevelKey::Dock))
                out.push_back(CGRectMakeWithDictionaryRepresentation(d.at(kCGWindowBounds)).value_or(CGRect()));
        }
        return out;
    };
    EXPECT_TRUE(sheets().empty());
    ASSERT_TRUE(desk->notifyApplication(dock, "AXExposeShowDesktop"));
    // The sheets cover the displays' full frames in desk coordinates, with nothing taken off for
    // the menu bar or Dock.
    EXPECT_EQ(sheets(), (std::vector<CGRect>{CGRect(0, 0, 1440, 900), CGRect(1440, 0, 1280, 800)}));
    ASSERT_TRUE(desk->notifyApplication(dock, "AXExposeExit"));
    EXPECT_TRUE(sheets().empty());
    // Show Desktop is turned on again without an exit afterwards, so the next notification alone
    // has to take the sheets away.
    desk->notifyApplication(dock, "AXExposeShowDesktop");
    desk->notifyApplication(dock, "AXExposeShowAllWindows");
    EXPECT_TRUE(sheets().empty()) << "Mission Control ends Show Desktop";
    desk->notifyApplication(dock, "AXExposeShowDesktop");
    desk->terminate(dock);
    EXPECT_TRUE(sheets().empty()) << "the layer goes with the Dock";
}

TEST_F(Displays, MouseLocationIsFlippedForAppKit) {
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{100, 200}, kCGMouseButtonLeft));
    EXPECT_EQ(desk->mouseLocation(), (CGPoint{100, 200}));
    // The primary display is 900 high, so a pointer 200 below its top is 900 - 200 = 700 above its
    // bottom.
    EXPECT_EQ(NSEventMouseLocation(), (CGPoint{100, 700}));
}

}  // namespace
}  // namespace vorn
