// Each display's console as the window manager feeds it: one per display, retired with it; its rows
// built from the manager's tables; a click on a row (through the desk's own event path) focusing
// that window; the comms switch and unread count kept in step; the filed banner's flash; comms that
// cannot watch the notifications saying why.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/desk/CGEvent.h"
#include "Vorn/comms/DeskComms.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/console/ConsoleClickRoute.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DeskConsoles.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "tests/Vorn/windows/ManagerDesk.h"
#include "tests/Vorn/windows/PostWhileLooping.h"

namespace vorn::test {
namespace {

struct ConsoleDesk : ManagerDesk {
    std::shared_ptr<DeskConsoles> consoles;
    pid_t editor = 0, viewer = 0;
    uint32_t e1 = 0, e2 = 0, v1 = 0;

    void startManager() {
        editor = launch("Editor");
        viewer = launch("Viewer");
        e1 = open(editor, CGRect(100, 100, 500, 400), "one");
        e2 = open(editor, CGRect(300, 200, 500, 400), "two");
        v1 = open(viewer, CGRect(700, 300, 600, 500), "three");
        makeManager();
        wm->start();
        consoles = std::make_shared<DeskConsoles>(wm);
        consoles->start();
        advance(*wm, 0.7);
    }
    DisplayState& first() { return *wm->displays.begin()->second; }
    ConsoleWindow& console() { return first().console(); }
    void click(CGPoint p) { postWhileLooping(*desk, loop, CGEventCreateMouseEvent(kCGEventLeftMouseDown, p, kCGMouseButtonLeft)); }
};

using ConsoleWiringTest = ConsoleDesk;

TEST_F(ConsoleWiringTest, RowsFollowTheTreeThenTheFloatsByName) {
    startManager();
    auto order = first().currentSpace().tree.ids();
    ASSERT_EQ(order.size(), 3u);
    wm->windows.at(order[1]).hint = VornConfig::RuleAction{VornConfig::RuleAction::Kind::centre, 0};
    Managed zed;
    zed.id = 9001;
    zed.appName = "Zed";
    zed.display = first().key;
    zed.workspace = 0;
    zed.floating = true;
    // An exempt application's window floats over every workspace; a float of a hidden workspace is
    // parked with it and gets no row, but its workspace is occupied.
    Managed alpha = zed;
    alpha.id = 9002;
    alpha.appName = "Alpha";
    alpha.bundleID = "com.apple.Passwords";
    alpha.workspace = 5;
    alpha.exempt = true;
    Managed hidden = zed;
    hidden.id = 9003;
    hidden.appName = "Hidden";
    hidden.workspace = 5;
    wm->storeWindow(zed);
    wm->storeWindow(alpha);
    wm->storeWindow(hidden);
    wm->consoleWindows->refreshList(first());

    const auto& items = console().s.lastItems;
    ASSERT_EQ(items.size(), 5u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].id, order[i]);
        EXPECT_FALSE(items[i].floating);
        EXPECT_EQ(items[i].accent, toColor(Theme::accent(int(i))));
    }
    EXPECT_TRUE(items[1].pinned) << "a centre rule pins the row";
    EXPECT_FALSE(items[0].pinned);
    EXPECT_EQ(items[3].name, "Alpha");
    EXPECT_EQ(items[4].name, "Zed");
    EXPECT_TRUE(items[3].floating && items[4].floating);
    EXPECT_TRUE(items[3].exempt) << "a built-in exempt bundle";
    EXPECT_EQ(items[4].accent, toColor(Theme::accent(1)));
    EXPECT_EQ(console().s.lastCurrent, 0);
    EXPECT_EQ(console().s.lastOccupied, (std::set<int>{0, 5}));

    // Start-up's own passes and the health pass put the focused application's name (none here) in
    // the bar; let them settle first.
    loop.cancel(wm->reconcileTimer);
    loop.advance(5);
    wm->consoleWindows->refreshBar(first(), std::string("Viewer"));
    EXPECT_EQ(console().s.lastApp, std::optional<std::string>("Viewer"));
    EXPECT_EQ(console().s.lastLayout, "DWINDLE");
    wm->consoleWindows->flash("saved");
    EXPECT_EQ(console().s.appText->string, "SAVED");
    loop.advance(2.3);
    EXPECT_EQ(console().s.appText->string, "VIEWER") << "the name comes back";
}

TEST_F(ConsoleWiringTest, AClickOnARowFocusesItsWindow) {
    startManager();
    // Here the console's own click route takes the row; the bar tap's handling of rows (with the
    // rails on the window server) is its own test.
    consoles->clicks->rowsToBarTap = nullptr;
    ASSERT_TRUE(consoles->clicks && consoles->clicks->installed());
    ASSERT_TRUE(console().isVisible());
    std::optional<CGRect> row;
    for (const auto& [rect, item] : console().s.rowHits)
        if (item.id == e1) row = rect;
    ASSERT_TRUE(row) << "a row for every tile";
    desk->focusWindow(v1);
    advance(*wm, 0.1);
    click(CGPoint{row->midX(), row->midY()});
    advance(*wm, 0.2);
    EXPECT_EQ(desk->frontmost(), editor);
    EXPECT_EQ(desk->application(editor)->focusedWindow, e1);
    EXPECT_EQ(wm->focused, e1);

    // A click outside every click area passes on to the desk untouched.
    EXPECT_FALSE(consoles->clicks->clickable(CGPoint{800, 500}));
}

// The route's tap answers on the main loop. When the loop is too busy to answer a press in time,
// the desk disables the tap and sends the press on without it; the route arms its tap again, so
// that the next press on a console is its own once more instead of going past it for the rest of
// the run.
TEST_F(ConsoleWiringTest, ARouteDisabledForASlowAnswerTakesTheNextPressAgain) {
    startManager();
    int clicks = 0;
    console().s.onCog = [&] { ++clicks; };
    const CGPoint cog{console().s.cogRect.midX(), console().s.cogRect.midY()};
    ASSERT_TRUE(consoles->clicks->clickable(cog));

    // The desk waits 50 ms for the answer while this thread, which runs the main loop, waits for the
    // desk: the answer comes too late.
    desk->setTapTimeout(0.05);
    desk->post(CGEventCreateMouseEvent(kCGEventLeftMouseDown, cog, kCGMouseButtonLeft));
    desk->waitEventsRouted();
    advance(*wm, 0.1);
    const int afterSlow = clicks;

    // The next press, the main loop running while the desk routes it.
    desk->setTapTimeout(5);
    click(cog);
    advance(*wm, 0.1);
    EXPECT_EQ(clicks, afterSlow + 1) << "the console's route took the press";
}

// The hover highlight follows the pointer's moves as the desk reports them (no timer polls the
// pointer, so a still pointer costs nothing), and only while the consoles take the pointer.
TEST_F(ConsoleWiringTest, HoverFollowsThePointersMoves) {
    startManager();
    std::optional<CGRect> row;
    for (const auto& [rect, item] : console().s.rowHits)
        if (item.id == e2) row = rect;
    ASSERT_TRUE(row);
    auto move = [&](CGPoint p, CGEventType type = kCGEventMouseMoved) {
        desk->post(CGEventCreateMouseEvent(type, p, kCGMouseButtonLeft));
        desk->waitEventsRouted();
        loop.drain();
    };
    move(CGPoint{row->midX(), row->midY()});
    EXPECT_FALSE(console().s.hoverKey.empty());
    EXPECT_EQ(console().s.hoverLayer->opacity, 1);
    const std::string onRow = console().s.hoverKey;
    move(CGPoint{800, 500});
    EXPECT_EQ(console().s.hoverKey, "");
    move(CGPoint{row->midX(), row->midY()}, kCGEventLeftMouseDragged);
    EXPECT_EQ(console().s.hoverKey, onRow) << "a drag moves the pointer too";

    // With the chrome off the consoles take no hover.
    wm->chromeOn = false;
    move(CGPoint{800, 500});
    EXPECT_EQ(console().s.hoverKey, onRow);
    wm->chromeOn = true;
}

TEST_F(ConsoleWiringTest, ConsolesGoWithTheirDisplays) {
    desk->setDisplays({display(1, CGRect(0, 0, 1440, 900)), display(2, CGRect(1440, 0, 1920, 1080))});
    loop.drain();
    startManager();
    ASSERT_EQ(wm->displays.size(), 2u);
    std::set<uint32_t> numbers;
    for (auto& [key, shown] : wm->displays) {
        EXPECT_TRUE(shown->console().isVisible()) << key;
        numbers.insert(shown->console().windowNumber());
        EXPECT_TRUE(wm->chromeIDs.count(shown->console().windowNumber())) << "never taken for a window to tile";
    }
    EXPECT_EQ(numbers.size(), 2u);
    DisplayState& second = *wm->displays.at(wm->displayOrder[1]);
    std::weak_ptr<ConsoleWindow> gone = second.consolePtr();
    second.retire();
    EXPECT_FALSE(second.console().isVisible());
    wm->displays.erase(wm->displayOrder[1]);
    EXPECT_TRUE(gone.expired());
}

TEST_F(ConsoleWiringTest, CommsChangesReachEveryConsole) {
    startManager();
    int menus = 0;
    deskServiceParts(*wm).deskComms->menuChanged = [&] { ++menus; };
    ConsoleWindow::commsOn = false;
    deskServiceParts(*wm).deskComms->start();
    ASSERT_TRUE(deskServiceParts(*wm).deskComms->watcher);
    menus = 0;
    deskServiceParts(*wm).deskComms->watcher->setEnabled(true);
    EXPECT_TRUE(ConsoleWindow::commsOn);
    EXPECT_EQ(menus, 1) << "the status menu follows the switch";
    deskServiceParts(*wm).deskComms->watcher->queue.routes["Mail"] = CommsRoute::route;
    CommsItem item{"m1", "Mail", "Weekly", "figures", false, 0, std::nullopt};
    deskServiceParts(*wm).deskComms->watcher->queue.offer(item, false);
    deskServiceParts(*wm).deskComms->watcher->onChange();
    EXPECT_EQ(console().s.lastComms, 1);
    deskServiceParts(*wm).deskComms->watcher->onFiled(item);
    EXPECT_EQ(console().s.appText->string, "COMMS \u00B7 MAIL");
    deskServiceParts(*wm).deskComms->watcher->setEnabled(false);
    EXPECT_FALSE(ConsoleWindow::commsOn);
    EXPECT_EQ(console().s.lastComms, 0);
}

// Switched on where there is no session bus, the comms cannot watch the notifications: every console
// says so, in place of a silence the person would take for a quiet desktop.
TEST_F(ConsoleWiringTest, CommsSwitchedOnWithoutASessionBusSayWhyOnEveryConsole) {
    ScopedEnv nowhere("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    startManager();
    ConsoleWindow::commsOn = false;
    deskServiceParts(*wm).deskComms->start();
    deskServiceParts(*wm).deskComms->watcher->setEnabled(true);
    const std::string said = "COMMS \u00B7 NO SESSION BUS";
    EXPECT_TRUE(eventually([&] { return console().s.appText->string == said; }, 10, [&] { loop.runOnce(0.02); }))
        << console().s.appText->string;
    deskServiceParts(*wm).deskComms->watcher->setEnabled(false);
}

}  // namespace
}  // namespace vorn::test
