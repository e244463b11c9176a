/*
 * Checks windows against the application and the in-memory window server: numbers, stacking, key
 * status, delegate calls, click-through, screens and teardown. A window gets its number from the
 * server, and ordering it in or out shows in the server's list, while the application keeps track
 * of the key window and routes clicks. Frames given to a window are in AppKit coordinates, y up
 * from the bottom of the 1080 pt screen, but the server's list and mouse events use desk points, y
 * down from the top. Windows here are local objects, so leaving scope is what removes them.
 */
#include <gtest/gtest.h>

#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

// Keeps the calls in the order they arrive, so a test can compare whole sequences, and lets the
// test decide whether a close is granted. The window is given this object's address, so the tests
// declare it before the window and it is destroyed after it.
struct DelegateLog : WindowDelegate {
    std::vector<std::string> calls;
    bool allowClose = true;
    void windowDidMove(Window&) override { calls.push_back("move"); }
    void windowDidResize(Window&) override { calls.push_back("resize"); }
    bool windowShouldClose(Window&) override {
        calls.push_back("should-close");
        return allowClose;
    }
    void windowWillClose(Window&) override { calls.push_back("close"); }
    void windowDidBecomeKey(Window&) override { calls.push_back("key"); }
    void windowDidResignKey(Window&) override { calls.push_back("resign"); }
};

using WindowTest = UiTest;

TEST_F(WindowTest, WindowsTakeNumbersFromTheServerAndShowInItsListInOrder) {
    uint32_t foreign = server->addForeignWindow(4242, "Safari", "Start Page", CGRect(0, 0, 800, 600));
    Window a(CGRect(10, 10, 100, 100), WindowStyle::titled);
    Window b(CGRect(20, 20, 100, 100), WindowStyle::borderless);
    // Other programs' windows and this application's share one numbering, so a number alone
    // identifies a window.
    EXPECT_NE(a.windowNumber(), foreign);
    EXPECT_NE(a.windowNumber(), b.windowNumber());
    a.setTitle("VORN·RAILS");
    a.orderFront();
    b.orderFront();
    auto list = server->windowList();
    ASSERT_EQ(list.size(), 3u);
    // The list runs front to back: b was ordered front last, and the foreign window, added first,
    // lies at the back.
    EXPECT_EQ(list[0].number, b.windowNumber());
    EXPECT_EQ(list[1].number, a.windowNumber());
    EXPECT_EQ(list[1].title, "VORN·RAILS");
    EXPECT_TRUE(list[1].own);
    EXPECT_EQ(list[1].ownerPid, server->selfPid());
    EXPECT_EQ(list[2].number, foreign);
    // AppKit (10, 10, 100, 100) on a 1080 pt primary screen is desk (10, 970, 100, 100).
    EXPECT_EQ(list[1].frame, CGRect(10, 970, 100, 100));
    b.orderOut();
    // A window ordered out keeps its entry, marked as off screen; the entry goes when the window
    // is destroyed.
    EXPECT_FALSE(server->windowList()[0].onScreen);
}

TEST_F(WindowTest, LevelsOrderWindowsAboveLaterNormalOnes) {
    Window overlay(CGRect(0, 0, 100, 100), WindowStyle::borderless);
    overlay.setLevel(WindowLevel::floating);
    // The overlay is shown first on purpose: by order alone the later window would cover it, so
    // its place in front comes from its level.
    overlay.orderFront();
    Window normal(CGRect(0, 0, 100, 100), WindowStyle::titled);
    normal.orderFront();
    auto visible = app().orderedVisibleWindows();
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0], &overlay);
    EXPECT_EQ(server->windowList()[0].number, overlay.windowNumber());
}

// The expected calls follow the steps: becoming key, a move to (5, 5), a resize from 200 to 300
// wide, then a resign when the other window takes the keys. The refused close adds just
// "should-close"; the granted one adds "should-close" and "close". No second "resign" comes, as
// the window had already lost key status.
TEST_F(WindowTest, DelegateHearsMovesResizesKeyChangesAndClose) {
    DelegateLog log;
    Window w(CGRect(0, 0, 200, 100), WindowStyle::titled);
    w.delegate = &log;
    w.makeKeyAndOrderFront();
    w.setFrameOrigin(CGPoint{5, 5});
    w.setContentSize(CGSize{300, 100});
    w.setFrame(CGRect(5, 5, 300, 100));  // unchanged: no calls
    Window other(CGRect(0, 0, 50, 50), WindowStyle::titled);
    other.makeKeyAndOrderFront();
    EXPECT_TRUE(other.isKeyWindow());
    log.allowClose = false;
    w.performClose();
    EXPECT_TRUE(w.isVisible());
    log.allowClose = true;
    w.performClose();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isClosed());
    std::vector<std::string> expected = {"key", "move", "resize", "resign", "should-close", "should-close", "close"};
    EXPECT_EQ(log.calls, expected);
    // No content view was set, so this is the one the window made for itself, and it has followed
    // the resize.
    EXPECT_EQ(w.contentView()->frame(), CGRect(0, 0, 300, 100));
}

TEST_F(WindowTest, BorderlessWindowsCannotBecomeKeyUnlessTheySaySo) {
    struct KeyPanel : Panel {
        using Panel::Panel;
        // Key status is decided by this override and not by the style, which is borderless here.
        bool canBecomeKey() const override { return true; }
    };
    Panel plain(CGRect(0, 0, 10, 10), WindowStyle::nonactivatingPanel);
    plain.makeKeyAndOrderFront();
    EXPECT_FALSE(plain.isKeyWindow());
    KeyPanel keyPanel(CGRect(0, 0, 10, 10), WindowStyle::borderless);
    keyPanel.makeKeyAndOrderFront();
    EXPECT_TRUE(keyPanel.isKeyWindow());
    EXPECT_EQ(app().keyWindow(), &keyPanel);
}

TEST_F(WindowTest, ClickThroughWindowsLetClicksReachTheWindowBelow) {
    Window below(appKitRectFromDesk(CGRect(0, 0, 400, 400), 1080), WindowStyle::titled);
    auto target = std::make_shared<RecordingView>(CGRect(0, 0, 400, 400));
    target->identifier = "below";
    below.setContentView(target);
    below.orderFront();
    // The overlay covers the whole screen and is in front, so without the ignore flag below it
    // would take the click.
    Window overlay(appKitRectFromDesk(CGRect(0, 0, 1920, 1080), 1080), WindowStyle::nonactivatingPanel);
    auto overlayView = std::make_shared<RecordingView>();
    overlayView->identifier = "overlay";
    overlay.setContentView(overlayView);
    overlay.setIgnoresMouseEvents(true);
    overlay.orderFront();
    RecordingView::shared().clear();
    EXPECT_TRUE(app().sendEvent(at(EventType::leftMouseDown, 50, 60)));
    ASSERT_EQ(RecordingView::shared().size(), 1u);
    EXPECT_EQ(RecordingView::shared()[0], "down below 50,60 x1");
    // Outside every window that takes clicks: not for this application.
    EXPECT_FALSE(app().sendEvent(at(EventType::leftMouseDown, 1000, 900)));
}

TEST_F(WindowTest, ScreenIsTheOneHoldingMostOfTheWindow) {
    NSScreen second;
    second.displayID = 2;
    second.frame = CGRect(1920, 0, 1280, 800);
    second.visibleFrame = second.frame;
    auto screens = server->screens();
    screens.push_back(second);
    server->setScreens(screens);
    // The window spans x 1800 to 2200: 120 pt lie on the first screen, which ends at 1920, and 280
    // pt on the second.
    Window w(CGRect(1800, 100, 400, 200), WindowStyle::borderless);
    ASSERT_TRUE(w.screen());
    EXPECT_EQ(w.screen()->displayID, 2u);
    Window off(CGRect(-5000, 0, 10, 10), WindowStyle::borderless);
    // A window that touches no screen gets none, so callers must be ready for an empty result.
    EXPECT_FALSE(off.screen());
    EXPECT_EQ(app().windowServer().screens().size(), 2u);
}

TEST_F(WindowTest, DeactivationResignsKeyAndHidesPanelsThatAskForIt) {
    DelegateLog log;
    Panel panel(CGRect(0, 0, 100, 100), WindowStyle::titled);
    panel.delegate = &log;
    panel.makeKeyAndOrderFront();
    app().activate(true);
    EXPECT_TRUE(app().isActive());
    EXPECT_EQ(server->activations(), 1);
    // Nothing on the panel was set to ask for hiding, so this is how a Panel behaves by default.
    // Hiding it is not a close: the delegate hears "resign" and no "close".
    app().deactivate();
    EXPECT_FALSE(app().isActive());
    EXPECT_FALSE(panel.isKeyWindow());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"key", "resign"}));
}

TEST_F(WindowTest, DestroyedWindowsLeaveTheServerList) {
    uint32_t number = 0;
    {
        Window w(CGRect(0, 0, 10, 10), WindowStyle::titled);
        w.makeKeyAndOrderFront();
        // The number is copied out because the window is gone when the lookups below are made.
        number = w.windowNumber();
        EXPECT_EQ(app().windowWithNumber(number), &w);
    }
    // The application hands out plain window pointers, so a destroyed window must leave both its
    // lookup and its key window, or they would dangle.
    EXPECT_EQ(app().windowWithNumber(number), nullptr);
    EXPECT_EQ(app().keyWindow(), nullptr);
    EXPECT_TRUE(server->windowList().empty());
}

}  // namespace
}  // namespace vorn::test
