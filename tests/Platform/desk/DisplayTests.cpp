#include <gtest/gtest.h>

#include "Platform/desk/AXObserver.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/CGSession.h"
#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/WindowList.h"
#include "Platform/desk/Workspace.h"

namespace vorn {
namespace {

class Displays : public test::DeskFixture {};

void recordWindow(const AXObserverRef&, const AXUIElementRef& element, const std::string&, void* refcon) {
    static_cast<std::vector<uint32_t>*>(refcon)->push_back(element->window);
}

TEST_F(Displays, ScreensUseAppKitCoordinatesAndTakeOffMenuBarAndDock) {
    DeskDisplay side;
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
    EXPECT_EQ(screens[1].visibleFrame, CGRect(1440, 0, 1920, 1055));
    EXPECT_EQ(screens[1].deviceDescription.at("NSScreenNumber").integer(), int64_t(id));
    EXPECT_EQ(screens[1].localizedName, "Studio Display");
    EXPECT_EQ(screens[1].backingScaleFactor, 1);
    EXPECT_EQ(CGDisplaySerialNumber(id), 77u);
    EXPECT_EQ(CGDisplayVendorNumber(id), 1552u);
    EXPECT_FALSE(CGDisplayCreateUUIDFromDisplayID(id));
    EXPECT_TRUE(CGDisplayIsBuiltin(CGMainDisplayID()));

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
    d.reportsNumber = false;
    uint32_t id = desk->addDisplay(d);
    EXPECT_FALSE(NSScreen::screens()[1].deviceDescription.count("NSScreenNumber"));
    desk->setDisplayFrame(id, CGRect(1440, 0, 2560, 1440));
    desk->moveDisplay(id, 0);
    EXPECT_EQ(CGMainDisplayID(), id);
    desk->removeDisplay(id);
    loop.drain();
    EXPECT_EQ(changes, 4);
    desk->setDisplaysAsleep(true);
    EXPECT_TRUE(CGDisplayIsAsleep(CGMainDisplayID()));
    desk->setDisplaysAsleep(false);
    loop.drain();
    EXPECT_EQ(workspace, (std::vector<std::string>{NSWorkspaceScreensDidSleepNotification, NSWorkspaceScreensDidWakeNotification}));
}

TEST_F(Displays, LockAndScreensaverReachTheDistributedCentreAndTheSession) {
    std::vector<std::string> seen;
    for (auto n : {kScreenIsLocked, kScreenIsUnlocked, kScreensaverDidStart, kScreensaverDidStop})
        NSDistributedNotificationCenter::defaultCenter().addObserver(n, [&](const Notification& x) { seen.push_back(x.name); });
    desk->setScreenLocked(true);
    EXPECT_TRUE(CFBooleanGetValue(CGSessionCopyCurrentDictionary()->at("CGSSessionScreenIsLocked")));
    desk->setScreenLocked(false);
    EXPECT_FALSE(CGSessionCopyCurrentDictionary()->count("CGSSessionScreenIsLocked"));
    desk->setScreensaverRunning(true);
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
    uint32_t there = openWindow(pid, CGRect(1600, 100, 600, 400), "There");
    uint32_t parked = openWindow(pid, CGRect(5000, 5000, 300, 200), "Parked");
    uint32_t here = openWindow(pid, CGRect(100, 100, 400, 300), "Here");
    std::vector<uint32_t> moved;
    AXObserverRef observer;
    ASSERT_EQ(AXObserverCreate(pid, &recordWindow, &observer), kAXErrorSuccess);
    AXObserverAddNotification(observer, AXUIElementCreateApplication(pid), "AXWindowMoved", &moved);
    CFRunLoopAddSource(loop, AXObserverGetRunLoopSource(observer));
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{2000, 300}, kCGMouseButtonLeft));
    desk->waitEventsRouted();

    ASSERT_TRUE(desk->removeDisplay(sideID));
    loop.drain();
    CGRect visible = desk->visibleFrame(desk->displays()[0]);
    EXPECT_TRUE(visible.contains(desk->window(there)->bounds)) << "moved onto the display that remains";
    EXPECT_EQ(desk->window(there)->bounds.size, CGSize(600, 400));
    EXPECT_EQ(desk->window(here)->bounds, CGRect(100, 100, 400, 300)) << "a window on the remaining display stays";
    EXPECT_EQ(desk->window(parked)->bounds.origin, CGPoint(5000, 5000)) << "one that was on no display is left alone";
    EXPECT_EQ(moved, std::vector<uint32_t>{there});
    EXPECT_TRUE(desk->displays()[0].frame.contains(desk->mouseLocation()));

    // Shrinking the display pulls in what would fall off it.
    ASSERT_TRUE(desk->setDisplayFrame(desk->displays()[0].id, CGRect(0, 0, 150, 120)));
    for (uint32_t n : {there, here}) EXPECT_TRUE(desk->displays()[0].frame.intersects(desk->window(n)->bounds)) << n;
}

TEST_F(Displays, SystemWindowsSitAtTheirLevelsAndFollowTheDisplays) {
    launchApp("Dock", "com.apple.dock");
    launchApp("Notification Center", "com.apple.notificationcenterui");
    desk->setSystemWindows(true);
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
    EXPECT_EQ(levels()["Dock"].size(), 3u) << "a display added later gets its desktop picture";
    EXPECT_EQ(levels()["Window Server"].size(), 2u);
    desk->removeDisplay(sideID);
    EXPECT_EQ(levels()["Dock"].size(), 2u);
    EXPECT_EQ(levels()["Window Server"].size(), 1u);
    desk->setSystemWindows(false);
    EXPECT_TRUE(desk->windows().empty());
}

TEST_F(Displays, MouseLocationIsFlippedForAppKit) {
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{100, 200}, kCGMouseButtonLeft));
    EXPECT_EQ(desk->mouseLocation(), (CGPoint{100, 200}));
    EXPECT_EQ(NSEventMouseLocation(), (CGPoint{100, 700}));
}

}  // namespace
}  // namespace vorn
