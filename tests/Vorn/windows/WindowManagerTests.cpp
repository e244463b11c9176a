/*
 * Runs the window manager on a simulated desk and checks which windows, applications and displays
 * it takes up and how it names and places them. Applications, windows and displays are set up
 * before makeManager() when the manager should find them, and after it when they should reach it
 * as a change. Discovery answers on the run loop, so the tests move the clock before they look at
 * the managed windows, and they drain the loop after changing the displays. Results are read from
 * the manager's maps, the desk itself and the log.
 */
#include <gtest/gtest.h>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/weather/DeskWeather.h"
#include "Vorn/weather/Wallpaper.h"
#include "Vorn/weather/WeatherService.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/DeskSizes.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

using WindowManagerTest = ManagerDesk;

// Six windows are opened and three are managed. The others each miss for a different reason: an
// accessory application, a hidden application, and a 60 × 40 window whose application is otherwise
// managed.
TEST_F(WindowManagerTest, DiscoversTheRegularApplicationsAndSlidesThemIntoTheirSlots) {
    pid_t editor = launch("Editor");
    pid_t viewer = launch("Viewer");
    uint32_t e1 = open(editor, CGRect(100, 100, 500, 400), "one");
    uint32_t e2 = open(editor, CGRect(300, 200, 500, 400), "two");
    uint32_t v1 = open(viewer, CGRect(700, 300, 600, 500), "three");
    DeskApplication helper;
    helper.name = "Helper";
    helper.policy = ActivationPolicy::Accessory;
    uint32_t h1 = open(desk->launch(helper), CGRect(50, 50, 300, 300));
    pid_t hidden = launch("Hidden");
    uint32_t hid = open(hidden, CGRect(60, 60, 300, 300));
    desk->hide(hidden);
    DeskWindow small;
    small.pid = viewer;
    small.bounds = CGRect(10, 40, 60, 40);
    uint32_t tiny = desk->openWindow(small).value_or(0);

    makeManager();
    bool discovered = false;
    wm->start([&] { discovered = true; });
    advance(*wm, 0.1);
    ASSERT_TRUE(discovered);
    EXPECT_EQ(wm->windows.size(), 3u);
    for (uint32_t skipped : {h1, hid, tiny}) EXPECT_FALSE(wm->windows.count(skipped)) << skipped;
    DisplayState& display = *wm->displays.begin()->second;
    EXPECT_EQ(display.spaces[0]->tree.count(), 3);
    EXPECT_EQ(wm->actors.size(), 3u) << "every regular application gets its actor, the hidden one too";
    EXPECT_EQ(wm->windows.at(e1).actor, wm->windows.at(e2).actor);

    // The first 0.1 s covers discovery; this further 0.6 s lets the slides end. Frames are
    // compared after that, when the desk, the slot and the known frame must agree.
    advance(*wm, 0.6);
    EXPECT_TRUE(wm->animator->tweens.empty());
    for (uint32_t id : {e1, e2, v1}) {
        Rect slot = display.effectiveFrames.at(id);
        EXPECT_EQ(frameOf(id), CGRect(slot.x, slot.y, slot.w, slot.h)) << id;
        EXPECT_EQ(wm->knownFrames.at(id), slot) << "adopted when the move settled";
    }
    // The line carries the frame the window was found with, not the slot it was moved to.
    EXPECT_NE(logText().find("+ Editor #" + std::to_string(e1) + " 100,100 500×400"), std::string::npos) << logText();

    wm->logLatencies();
    EXPECT_NE(logText().find("ax Editor: n="), std::string::npos);
    EXPECT_NE(logText().find("ax Viewer: n="), std::string::npos);
    EXPECT_EQ(logText().find("ax Hidden:"), std::string::npos) << "no writes, no line";
}

// Without the private element-to-window call no window has a number, so none is managed.
TEST_F(WindowManagerTest, WithoutTheWindowNumberCallNothingIsManaged) {
    // Switched off before the manager starts, so discovery already runs without it. The completion
    // must still be called when there is nothing to manage.
    desk->setPrivateWindowCall(false);
    pid_t editor = launch("Editor");
    open(editor, CGRect(100, 100, 500, 400));
    makeManager();
    bool discovered = false;
    wm->start([&] { discovered = true; });
    advance(*wm, 0.1);
    EXPECT_TRUE(discovered);
    EXPECT_TRUE(wm->windows.empty());
}

// Actors are looked up by process id: the second call with 77 returns the same object and its new
// name is ignored.
TEST_F(WindowManagerTest, AnActorKeepsItsFirstName) {
    makeManager();
    auto first = wm->actor(77, "Mail");
    auto again = wm->actor(77, "Mail Beta");
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->name, "Mail");
}

// Once the manager is gone, its delayed pass, its size check and an actor's read find nothing to do.
TEST_F(WindowManagerTest, NothingRunsOnceTheManagerIsGone) {
    pid_t slow = launch("Slow", 0.05);
    open(slow, CGRect(100, 100, 500, 400));
    makeManager();
    int checks = 0;
    wm->sizes->verifySizeHook = [&](WindowID) { ++checks; };
    // A weak pointer does not keep the manager alive, so it shows below whether pending work still
    // holds a strong one.
    std::weak_ptr<WindowManager> weak = wm;
    wm->start();
    // Waits until the read is really under way; otherwise the manager could be gone before there
    // was an answer to drop.
    ASSERT_TRUE(eventually([&] { return desk->waitingMessages() == 1; })) << "the discovery read waits on the slow app";
    wm->scheduleLayout();
    // With the layout pass scheduled above, this leaves a size check outstanding too, so three
    // kinds of work are pending at the reset.
    wm->settled(1);
    ASSERT_TRUE(wm->layoutPending);
    wm.reset();
    EXPECT_TRUE(weak.expired());
    // The slow application answers as its clock moves on; the queue then ends.
    for (int i = 0; i < 400 && AXActor::queuesEnding() > 0; ++i) {
        // At most 400 rounds of 0.05 s, or 20 s on the simulated clock. The bound lets a queue
        // that does not end fail the assertion below instead of hanging the test.
        clock->advance(0.05);
        AXActor::waitForEndingQueues(0.02);
    }
    ASSERT_EQ(AXActor::queuesEnding(), 0);
    // Carries the loop past the delays of the pass and the size check, so they would run now if
    // they still could.
    loop.advance(1);
    loop.drain();
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(logText().find("+ Slow #"), std::string::npos) << "the read's answer was dropped";
}

TEST_F(WindowManagerTest, KeepsTwoMonitorsOfOneModelApart) {
    DeskDisplay left = display(1, CGRect(0, 0, 1920, 1080));
    DeskDisplay right = display(2, CGRect(1920, 0, 1920, 1080));
    // Same model and serial on both, so the key built from them collides and the second display
    // gets ":2" appended.
    left.model = right.model = 5000;
    left.serial = right.serial = 123456;
    desk->setDisplays({left, right});
    loop.drain();
    makeManager();
    ASSERT_EQ(wm->displays.size(), 2u);
    EXPECT_EQ(wm->displayOrder, (std::vector<std::string>{"vms:1552:5000:123456", "vms:1552:5000:123456:2"}));
    EXPECT_EQ(wm->displays.at("vms:1552:5000:123456:2")->bounds, CGRect(1920, 0, 1920, 1080));
    EXPECT_EQ(wm->chromeIDs.size(), 6u) << "rails, handles and console of each display";
}

TEST_F(WindowManagerTest, AConnectedScreenGetsItsDisplayState) {
    makeManager();
    ASSERT_EQ(wm->displays.size(), 1u);
    EXPECT_EQ(wm->displayOrder, std::vector<std::string>{"uuid:UUID-1"});
    desk->addDisplay(display(2, CGRect(1440, 0, 1920, 1080)));
    // The new display is looked up only after the loop has handled the change.
    loop.drain();
    ASSERT_EQ(wm->displays.size(), 2u);
    EXPECT_EQ(wm->displayOrder.back(), "uuid:UUID-2");
    EXPECT_TRUE(wm->displays.at("uuid:UUID-2")->chromeVisible);
    EXPECT_NE(logText().find("display uuid:UUID-2 1920×1080 [Display 2]"), std::string::npos) << logText();
}

TEST_F(WindowManagerTest, AScreenConnectedLaterShowsTheWeatherAlreadyRead) {
    makeManager();
    wm->start();
    DeskWeather weather(loop, wm);
    weather.start(AppConfig::shared().effective());
    ASSERT_TRUE(weather.weather);
    Weather::Snapshot reading;
    reading.temp = 71.6;
    reading.code = 0;
    reading.unit = "\u00B0F";
    // The reading is put in place by hand and no other follows, so the new console can only get it
    // from what is already held.
    weather.weather->snapshot = reading;
    desk->addDisplay(display(2, CGRect(1440, 0, 1920, 1080)));
    loop.drain();
    ASSERT_EQ(wm->displays.size(), 2u);
    auto& shown = wm->displays.at("uuid:UUID-2")->console().s.lastWeather;
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->temp, 71.6);
}

TEST_F(WindowManagerTest, AScreenConnectedLaterShowsTheWallpaperAlreadySet) {
    const std::string folder = Paths::join(Paths::home(), "Pictures/Vorn");
    // The folder holds a single picture, so cycling can choose no other and both screens must end
    // up with it.
    Paths::makeDirectories(folder);
    Bitmap pixels(4, 4);
    ASSERT_TRUE(pixels.writePNG(Paths::join(folder, "only.png")));
    makeManager();
    wm->start();
    DeskWeather weather(loop, wm);
    weather.start(AppConfig::shared().effective());
    ASSERT_TRUE(weather.wallpaper);
    weather.cycleWallpaper();
    desk->addDisplay(display(2, CGRect(1440, 0, 1920, 1080)));
    loop.drain();
    ASSERT_EQ(wm->displays.size(), 2u);
    for (const DeskDisplay& d : desk->displays()) EXPECT_EQ(Paths::fileName(d.desktopPicture), "only.png") << d.id;
}

TEST_F(WindowManagerTest, WithoutScreensThereAreNoDisplays) {
    desk->setDisplays({});
    loop.drain();
    makeManager();
    EXPECT_EQ(wm->primaryHeight, 0);
    EXPECT_TRUE(wm->displays.empty());
}

}  // namespace
}  // namespace vorn::test
