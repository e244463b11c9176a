/*
 * Checks the link between the application kit and a simulated desk in both directions. Windows
 * made here must appear in the desk's window list, stacking and rendered display, while displays,
 * clicks and keys that start at the desk must reach the kit's screens, views and monitors. Input
 * is posted as system events, routed by the desk, then delivered when the run loop is drained.
 * Desk coordinates run down from the top left and AppKit's run up, so positions are converted with
 * the primary display's height of 900.
 */
#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/DeskRenderer.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/DeskWindowServer.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowRenderer.h"
#include "tests/Platform/desk/DeskFixture.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

// The application kit attached to a simulated desk with a 1440 × 900 display and a 1280 × 800 one
// to its right.
class DeskLinkTest : public DeskFixture {
protected:
    DeskLinkTest() {
        Application::resetShared();
        DeskDisplay second;
        second.frame = CGRect(1440, 0, 1280, 800);
        second.name = "Studio Display";
        second.scale = 1;
        desk->addDisplay(second);
        link = DeskWindowServer::attach(desk);
        loop.drain();
        // The log is shared by all recording views, so it is emptied here to keep entries from an
        // earlier test out of this one.
        RecordingView::shared().clear();
    }
    ~DeskLinkTest() override {
        // This destructor runs before the base fixture's, so the application is reset and the link
        // let go while the desk still exists.
        Application::resetShared();
        link.reset();
    }
    // A window placed by its desk rectangle, with a recording content view.
    std::unique_ptr<Window> ownWindow(CGRect desk, const std::string& id) {
        // The parameter hides the fixture's desk within this function. A desk rectangle at y 100
        // with height 200 gets the AppKit y 900 - 100 - 200 = 600.
        auto w = std::make_unique<Window>(appKitRectFromDesk(desk, 900), WindowStyle::titled);
        auto v = std::make_shared<RecordingView>();
        v->identifier = id;
        w->setContentView(v);
        w->orderFront();
        return w;
    }
    void click(double x, double y) {
        CGEventPost(kCGHIDEventTap, CGEventCreateMouseEvent(kCGEventLeftMouseDown, CGPoint{x, y}, kCGMouseButtonLeft));
        // Routing has to finish before the loop is drained, or the drain could run before the
        // event was handed over. Only a press is posted, which is why the tests expect one entry
        // per click.
        desk->waitEventsRouted();
        loop.drain();
    }
    std::shared_ptr<DeskWindowServer> link;
};

TEST_F(DeskLinkTest, OwnWindowsSitInTheDesksWindowListWithThisProcessAsOwner) {
    pid_t safari = launchApp("Safari");
    uint32_t foreign = openWindow(safari, CGRect(0, 0, 800, 600), "Start Page");
    auto w = ownWindow(CGRect(100, 50, 300, 200), "own");
    w->setTitle("VORN·CONSOLE");
    EXPECT_NE(w->windowNumber(), foreign);
    auto mine = desk->window(w->windowNumber());
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->own);
    EXPECT_EQ(mine->pid, desk->selfPid());
    EXPECT_EQ(mine->title, "VORN·CONSOLE");
    EXPECT_EQ(mine->bounds, CGRect(100, 50, 300, 200));
    EXPECT_EQ(desk->windows().front().number, w->windowNumber());
    // Ordering out only hides the window: the desk keeps its entry, marked as not shown, until the
    // window is destroyed.
    w->orderOut();
    EXPECT_FALSE(desk->window(w->windowNumber())->shown);
    // Copied first, because the window cannot be asked for its number once it is reset.
    uint32_t number = w->windowNumber();
    w.reset();
    EXPECT_FALSE(desk->window(number));
}

TEST_F(DeskLinkTest, ScreensComeFromTheDisplaysInAppKitCoordinates) {
    auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, CGRect(0, 0, 1440, 900));
    // The y is 900 - (0 + 800) = 100: the shorter display's bottom edge lies 100 above the
    // primary's.
    EXPECT_EQ(screens[1].frame, CGRect(1440, 100, 1280, 800));  // top-aligned with a taller primary
    EXPECT_EQ(screens[1].localizedName, "Studio Display");
    EXPECT_DOUBLE_EQ(screens[1].backingScaleFactor, 1);
    EXPECT_LT(screens[0].visibleFrame.height(), 900);  // less the menu bar
}

TEST_F(DeskLinkTest, ClicksRoutedByTheDeskReachTheViewUnderThem) {
    auto w = ownWindow(CGRect(100, 100, 300, 200), "own");
    click(150, 130);
    ASSERT_EQ(RecordingView::shared().size(), 1u);
    // The view's own coordinates: 150 - 100 = 50 across and 130 - 100 = 30 down from the window's
    // top left.
    EXPECT_EQ(RecordingView::shared()[0], "down own 50,30 x1");
}

TEST_F(DeskLinkTest, ClickThroughOverlaysLeaveClicksToTheWindowsBelow) {
    pid_t safari = launchApp("Safari");
    openWindow(safari, CGRect(0, 0, 800, 600), "Start Page");
    auto overlay = ownWindow(CGRect(0, 0, 1440, 900), "overlay");
    overlay->setIgnoresMouseEvents(true);
    std::vector<EventType> global;
    // The click goes to another application's window, so it is a global monitor that sees it,
    // while the overlay's view records nothing and Safari becomes frontmost.
    Application::shared().addGlobalMonitor(anyEventMask, [&](const Event& e) { global.push_back(e.type); });
    click(400, 300);
    EXPECT_TRUE(RecordingView::shared().empty());
    EXPECT_EQ(global, std::vector<EventType>{EventType::leftMouseDown});
    EXPECT_EQ(desk->frontmost(), safari);
}

TEST_F(DeskLinkTest, TypedKeysReachTheKeyWindowWithTheirCharacters) {
    auto w = ownWindow(CGRect(100, 100, 300, 200), "own");
    auto view = static_cast<RecordingView*>(w->contentView().get());
    view->takesKeys = true;
    w->makeKeyWindow();
    w->makeFirstResponder(view);
    Application::shared().activate(true);
    auto key = CGEventCreateKeyboardEvent(kVK::ANSI_Q, true);
    // The event is given a key code and Shift but no text, so the capital Q in the log shows that
    // the characters were worked out from those two.
    CGEventSetFlags(key, kCGEventFlagMaskShift);
    CGEventPost(kCGHIDEventTap, key);
    desk->waitEventsRouted();
    loop.drain();
    ASSERT_EQ(RecordingView::shared().size(), 1u);
    EXPECT_EQ(RecordingView::shared()[0], "key own 12 Q");
}

TEST_F(DeskLinkTest, DisplayRenderingShowsOwnWindowsThroughTheDesksRenderer) {
    TempDir dir;
    auto w = ownWindow(CGRect(200, 200, 100, 100), "own");
    w->backgroundColor = Color::rgb(1, 0, 0);
    std::string path = dir / "display.png";
    auto result = WindowRenderer::renderDisplay(desk->displays().front().id, path);
    ASSERT_TRUE(result) << result.error();
    auto image = Image::load(path);
    ASSERT_TRUE(image) << image.error();
    Bitmap b(1440, 900);
    {
        GraphicsContext ctx(b, 1);
        // Drawn to fill 1440 × 900 at scale 1, so bitmap pixels match desk points whatever the
        // saved image's size. The pixel read below, 250,250, is then the centre of the window.
        ctx.draw(*image, CGRect(0, 0, 1440, 900));
    }
    Color c = b.pixel(250, 250);
    EXPECT_NEAR(c.red, 1, 0.05);
    // Red alone would also be near 1 on white, so low green is needed to tell the window's colour
    // from a white background.
    EXPECT_NEAR(c.green, 0, 0.05);
}

}  // namespace
}  // namespace vorn::test
