#include <gtest/gtest.h>

#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/Screen.h"
#include "Platform/desk/Workspace.h"

namespace vorn {
namespace {

class Displays : public test::DeskFixture {};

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
    NSNotificationCenter::defaultCenter().addObserver(NSApplicationDidChangeScreenParametersNotification,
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

TEST_F(Displays, MouseLocationIsFlippedForAppKit) {
    desk->post(CGEventCreateMouseEvent(kCGEventMouseMoved, CGPoint{100, 200}, kCGMouseButtonLeft));
    EXPECT_EQ(desk->mouseLocation(), (CGPoint{100, 200}));
    EXPECT_EQ(NSEventMouseLocation(), (CGPoint{100, 700}));
}

}  // namespace
}  // namespace vorn
