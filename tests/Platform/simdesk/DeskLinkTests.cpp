/*
 * Joins the application kit to a simulated desk and checks the traffic both ways. Own windows show
 * up in the desk's window list, its screenshots and its occlusion, while the desk's clicks, keys,
 * activations and display changes reach windows, menus and delegates. Desk rectangles count from
 * the top of the primary display and AppKit ones from its bottom, so tests convert with the
 * primary's height. Input is posted, routed by the desk and then delivered by draining the loop,
 * in that order. Application, status bar and recorded view events are shared by the process and
 * are reset around tests.
 */
#include <gtest/gtest.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskRenderer.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "Platform/simdesk/DeskWindowServer.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/StatusItem.h"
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
    // The shared application is renewed and the second display added before the link is attached,
    // so the link finds both in place. Draining then delivers the notices this caused, and the
    // record is cleared last so that tests start from an empty one.
    DeskLinkTest() {
        Application::resetShared();
        DeskDisplay second;
        second.frame = CGRect(1440, 0, 1280, 800);
        second.name = "Studio Display";
        // The primary has a backing scale of 2, so the two displays differ in scale as well as in
        // size.
        second.scale = 1;
        desk->addDisplay(second);
        link = DeskWindowServer::attach(desk);
        loop.drain();
        RecordingView::shared().clear();
    }
    ~DeskLinkTest() override {
        // The application is reset while the link is still attached, not after.
        Application::resetShared();
        link.reset();
    }
    // A window placed by its desk rectangle, with a recording content view.
    std::unique_ptr<Window> ownWindow(CGRect desk, const std::string& id) {
        // The parameter hides the fixture's desk in this function. 900 is the height of the
        // primary display: a desk rectangle at y 100 and 200 high gets the AppKit y of 900 - 100 -
        // 200 = 600.
        auto w = std::make_unique<Window>(appKitRectFromDesk(desk, 900), WindowStyle::titled);
        auto v = std::make_shared<RecordingView>();
        // The identifier appears in the lines the view records, which tells windows apart in the
        // shared list.
        v->identifier = id;
        w->setContentView(v);
        w->orderFront();
        return w;
    }
    // Posts a press without a release. The event first has to pass through the desk's routing and
    // then wait on the loop, so both steps are needed before a test looks at the result.
    void click(double x, double y) {
        CGEventPost(kCGHIDEventTap, CGEventCreateMouseEvent(kCGEventLeftMouseDown, CGPoint{x, y}, kCGMouseButtonLeft));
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
    // Own and foreign windows draw on one set of numbers.
    EXPECT_NE(w->windowNumber(), foreign);
    auto mine = desk->window(w->windowNumber());
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->own);
    EXPECT_EQ(mine->pid, desk->selfPid());
    EXPECT_EQ(mine->title, "VORN·CONSOLE");
    EXPECT_EQ(mine->bounds, CGRect(100, 50, 300, 200));
    EXPECT_EQ(desk->windows().front().number, w->windowNumber());
    w->orderOut();
    // Ordering out only hides the window and keeps its entry in the list; destroying it removes
    // the entry. The number is copied first, because the window is gone by the time it is looked
    // up.
    EXPECT_FALSE(desk->window(w->windowNumber())->shown);
    uint32_t number = w->windowNumber();
    w.reset();
    EXPECT_FALSE(desk->window(number));
}

TEST_F(DeskLinkTest, ScreensComeFromTheDisplaysInAppKitCoordinates) {
    auto screens = NSScreen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, CGRect(0, 0, 1440, 900));
    // The second display is 100 points shorter and shares its top with the primary, so its AppKit
    // y is 900 - 0 - 800 = 100.
    EXPECT_EQ(screens[1].frame, CGRect(1440, 100, 1280, 800));  // top-aligned with a taller primary
    EXPECT_EQ(screens[1].localizedName, "Studio Display");
    EXPECT_DOUBLE_EQ(screens[1].backingScaleFactor, 1);
    EXPECT_LT(screens[0].visibleFrame.height(), 900);  // less the menu bar
}

TEST_F(DeskLinkTest, ClicksRoutedByTheDeskReachTheViewUnderThem) {
    auto w = ownWindow(CGRect(100, 100, 300, 200), "own");
    click(150, 130);
    ASSERT_EQ(RecordingView::shared().size(), 1u);
    // The view's coordinates count from the window's top left corner: 150 - 100 = 50 and 130 - 100
    // = 30.
    EXPECT_EQ(RecordingView::shared()[0], "down own 50,30 x1");
}

TEST_F(DeskLinkTest, ClickThroughOverlaysLeaveClicksToTheWindowsBelow) {
    pid_t safari = launchApp("Safari");
    openWindow(safari, CGRect(0, 0, 800, 600), "Start Page");
    auto overlay = ownWindow(CGRect(0, 0, 1440, 900), "overlay");
    // The overlay covers the whole primary display and lies in front, so without this it would
    // take the click. The press goes to Safari instead, and this process hears of it only through
    // the global monitor.
    overlay->setIgnoresMouseEvents(true);
    std::vector<EventType> global;
    Application::shared().addGlobalMonitor(anyEventMask, [&](const Event& e) { global.push_back(e.type); });
    click(400, 300);
    EXPECT_TRUE(RecordingView::shared().empty());
    EXPECT_EQ(global, std::vector<EventType>{EventType::leftMouseDown});
    EXPECT_EQ(desk->frontmost(), safari);
}

TEST_F(DeskLinkTest, TypedKeysReachTheKeyWindowWithTheirCharacters) {
    auto w = ownWindow(CGRect(100, 100, 300, 200), "own");
    auto view = static_cast<RecordingView*>(w->contentView().get());
    // Four things must hold before a key is recorded: the view accepts keys, its window is the key
    // window, the view is first responder and the application is active.
    view->takesKeys = true;
    w->makeKeyWindow();
    w->makeFirstResponder(view);
    Application::shared().activate(true);
    auto key = CGEventCreateKeyboardEvent(kVK::ANSI_Q, true);
    CGEventSetFlags(key, kCGEventFlagMaskShift);
    CGEventPost(kCGHIDEventTap, key);
    desk->waitEventsRouted();
    loop.drain();
    ASSERT_EQ(RecordingView::shared().size(), 1u);
    // 12 is the key code of Q, and the capital letter comes from the Shift flag set on the event.
    EXPECT_EQ(RecordingView::shared()[0], "key own 12 Q");
}

TEST_F(DeskLinkTest, DisplayRenderingShowsOwnWindowsThroughTheDesksRenderer) {
    TempDir dir;
    auto w = ownWindow(CGRect(200, 200, 100, 100), "own");
    // The view sets no colour of its own, so the window's background is what the picture should
    // show.
    w->backgroundColor = Color::rgb(1, 0, 0);
    std::string path = dir / "display.png";
    auto result = WindowRenderer::renderDisplay(desk->displays().front().id, path);
    ASSERT_TRUE(result) << result.error();
    auto image = Image::load(path);
    ASSERT_TRUE(image) << image.error();
    // The picture is drawn into a bitmap of one pixel per point, so (250, 250) is the middle of
    // the window whatever scale the file was written at.
    Bitmap b(1440, 900);
    {
        // The inner block ends the drawing context before the bitmap is read.
        GraphicsContext ctx(b, 1);
        ctx.draw(*image, CGRect(0, 0, 1440, 900));
    }
    Color c = b.pixel(250, 250);
    EXPECT_NEAR(c.red, 1, 0.05);
    EXPECT_NEAR(c.green, 0, 0.05);
}

// A window of one flat colour filling its content.
class Swatch : public View {
public:
    explicit Swatch(Color c) : colour(c) {}
    // Fills all of its bounds and ignores the rectangle that needs redrawing.
    void draw(GraphicsContext& ctx, const CGRect&) override {
        ctx.setFillColor(colour);
        ctx.fill(bounds());
    }
    Color colour;
};

// At scale 1 the side is the same in pixels and in points.
Image solidImage(int side, Color c) {
    Bitmap b(side, side);
    b.fill(c);
    return Image(b, 1);
}

// Each channel may be off by just under 0.06, which leaves room for colour conversion and rounding
// in the saved picture. Alpha is not compared.
bool near(Color c, double r, double g, double b) {
    return std::abs(c.red - r) < 0.06 && std::abs(c.green - g) < 0.06 && std::abs(c.blue - b) < 0.06;
}

TEST_F(DeskLinkTest, DriverScreenshotsShowOwnWindowsStatusItemsAndMenusAtTheBackingScale) {
    TempDir dir;
    auto w = std::make_unique<Window>(appKitRectFromDesk(CGRect(200, 200, 100, 100), 900), WindowStyle::titled);
    w->setContentView(std::make_shared<Swatch>(Color::rgb(0, 0.8, 0.2)));
    w->orderFront();
    // An item left by an earlier test would push this one along the bar, away from the point
    // sampled below.
    StatusBar::system().reset();
    auto item = StatusBar::system().statusItem(StatusItem::variableLength);
    item->button().image = solidImage(16, Color::rgb(0.1, 0.2, 0.9));
    item->menu = Menu::make();
    item->menu->addItem("Quit Vorn", [](MenuItem&) {});
    DeskDriver driver(desk, loop, dir.path());
    // Every call writes the same file again, so the picture has to be loaded before the next one.
    // A load that fails gives a 1 × 1 bitmap, which the size check after the first shot catches.
    auto shoot = [&] {
        std::string answer = driver.handle(R"({"cmd": "screenshot", "display": 1})");
        EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
        auto image = Image::load(dir / "display-1.png");
        EXPECT_TRUE(image);
        return image ? image->bitmap() : Bitmap(1, 1);
    };
    Bitmap shot = shoot();
    ASSERT_EQ(shot.width(), 2880) << "the display's backing scale is 2";
    ASSERT_EQ(shot.height(), 1800);
    // Pixels are twice the points here: (500, 500) is the middle of the window at (200, 200) with
    // a side of 100.
    EXPECT_TRUE(near(shot.pixel(2 * 250, 2 * 250), 0, 0.8, 0.2)) << "the own window as it draws itself";
    // The sample is 16 points from the right edge and 12 down, pixel (2848, 24), which falls
    // within the 16-point image.
    EXPECT_TRUE(near(shot.pixel(2 * (1440 - 8 - 8), 2 * 12), 0.1, 0.2, 0.9)) << "the status item's image in the menu bar";
    const int menuX = 2 * 1425, menuY = 2 * 40;
    // The same spot is sampled before and after the click, so the match afterwards can only come
    // from the menu.
    EXPECT_FALSE(near(shot.pixel(menuX, menuY), 0.96, 0.96, 0.97)) << "no menu before it opens";

    ASSERT_TRUE(item->click());
    shot = shoot();
    EXPECT_TRUE(near(shot.pixel(menuX, menuY), 0.96, 0.96, 0.97)) << "the open menu below its item";
    item->menu->close();
    w->orderOut();
    shot = shoot();
    EXPECT_FALSE(near(shot.pixel(2 * 250, 2 * 250), 0, 0.8, 0.2)) << "a window ordered out is not drawn";
    // Takes the item out of the shared status bar before the next test.
    StatusBar::system().reset();
}

// A menu item's attributed title is drawn as given (its font and colour), a plain title in the
// menu's own grey or black; disabled, a header keeps its colour.
TEST_F(DeskLinkTest, AnOpenMenuDrawsAttributedTitlesAsGiven) {
    TempDir dir;
    StatusBar::system().reset();
    auto item = StatusBar::system().statusItem(StatusItem::variableLength);
    item->button().image = solidImage(16, Color::rgb(0.1, 0.2, 0.9));
    item->menu = Menu::make();
    auto header = item->menu->addItem("AI");
    header->attributedTitle = AttributedString("AI", TextAttributes(Font::system(11, Font::Weight::bold), Color::rgb(0.9, 0.1, 0.1), 1.8));
    header->isEnabled = false;
    item->menu->addItem("Quit Vorn", [](MenuItem&) {});
    ASSERT_TRUE(item->click());
    DeskDriver driver(desk, loop, dir.path());
    ASSERT_NE(driver.handle(R"({"cmd": "screenshot", "display": 1})").find("\"ok\":true"), std::string::npos);
    auto image = Image::load(dir / "display-1.png");
    ASSERT_TRUE(image);
    // The header's row (the first, below the bar) and the row below it, across the menu.
    auto reds = [&](int fromY, int toY) {
        // Counts clearly red pixels in a band of rows, over the rightmost 160 points of the
        // display where the menu hangs. The arguments are points and are doubled to pixels: 26 to
        // 50 means the rows 52 to 99.
        int n = 0;
        for (int y = 2 * fromY; y < 2 * toY; ++y)
            for (int x = 2 * 1280; x < 2 * 1440; ++x)
                if (const Color c = image->bitmap().pixel(x, y); c.red > 0.6 && c.green < 0.35 && c.blue < 0.35) ++n;
        return n;
    };
    // Any fair number of red pixels will do, since the exact count depends on how the letters are
    // smoothed.
    EXPECT_GT(reds(26, 50), 10) << "the header in its own colour";
    EXPECT_EQ(reds(52, 72), 0) << "a plain title in the menu's ink";
    item->menu->close();
    StatusBar::system().reset();
}

TEST_F(DeskLinkTest, APressOnTheStatusItemInTheMenuBarOpensItsMenu) {
    StatusBar::system().reset();
    auto item = StatusBar::system().statusItem(StatusItem::variableLength);
    item->button().image = solidImage(16, Color::rgb(0.1, 0.2, 0.9));
    item->menu = Menu::make();
    item->menu->addItem("Quit Vorn", [](MenuItem&) {});
    int monitored = 0;
    // A global monitor hears only events meant for other applications, so the count tells whose a
    // press was.
    Application::shared().addGlobalMonitor(anyEventMask, [&](const Event&) { monitored++; });
    click(700, 12);  // the menu bar, away from the item
    EXPECT_FALSE(item->menu->isOpen());
    EXPECT_EQ(monitored, 1) << "a press elsewhere in the bar is another application's";
    click(1440 - 8 - 8, 12);  // the item, at the right end of the primary display's bar
    EXPECT_TRUE(item->menu->isOpen());
    EXPECT_EQ(monitored, 1) << "the press on the item is this application's own";
    item->menu->close();
    // x is 1440 + 1280 - 16 = 2704, the same distance from the right edge as on the primary. One
    // item is shown in the bar of every display and opens the same menu.
    click(1440 + 1280 - 8 - 8, 12);  // the same item in the second display's menu bar
    EXPECT_TRUE(item->menu->isOpen());
    item->menu->close();
    StatusBar::system().reset();
}

// Window and application notices go into one list, so that their order relative to each other can
// be checked.
struct ResignRecorder : WindowDelegate, ApplicationDelegate {
    void windowDidResignKey(Window&) override { log.push_back("resign key"); }
    void windowDidBecomeKey(Window&) override { log.push_back("become key"); }
    void applicationDidResignActive() override { log.push_back("resign active"); }
    void applicationDidBecomeActive() override { log.push_back("become active"); }
    std::vector<std::string> log;
};

TEST_F(DeskLinkTest, AnotherApplicationComingForwardDeactivatesAndComingBackRestores) {
    pid_t safari = launchApp("Safari");
    openWindow(safari, CGRect(600, 300, 400, 300), "Start Page");
    DeskDriver driver(desk, loop, "/tmp");
    // The click at (700, 400) falls inside Safari's window and outside both the own window and the
    // panel, so each of the three ways begins with Safari coming forward.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"a click on its window", [&] { click(700, 400); }},
        {"the desk activates it", [&] { desk->activate(safari); }},
        {"a driver command", [&] { driver.handle(R"({"cmd": "activate", "app": "Safari"})"); }},
    };
    for (auto& [how, bringForward] : ways) {
        SCOPED_TRACE(how);
        // Declared ahead of the window and so destroyed after it, because the window keeps a bare
        // pointer to it.
        ResignRecorder recorder;
        Application::shared().delegate = &recorder;
        auto w = ownWindow(CGRect(100, 100, 300, 200), "own");
        w->delegate = &recorder;
        Panel panel(appKitRectFromDesk(CGRect(500, 500, 200, 100), 900), WindowStyle::titled);
        panel.orderFront();
        w->makeKeyAndOrderFront();
        Application::shared().activate();
        loop.drain();
        // Drops the notices of the setup, leaving only what the change of application causes.
        recorder.log.clear();

        bringForward();
        loop.drain();
        EXPECT_FALSE(Application::shared().isActive());
        EXPECT_EQ(Application::shared().keyWindow(), nullptr);
        EXPECT_FALSE(panel.isVisible()) << "a panel that hides on deactivation";
        EXPECT_TRUE(w->isVisible());
        // The window gives up the key state before the application learns that it is no longer
        // active.
        EXPECT_EQ(recorder.log, (std::vector<std::string>{"resign key", "resign active"}));

        desk->activate(desk->selfPid());
        loop.drain();
        EXPECT_TRUE(Application::shared().isActive());
        // The panel was hidden by the deactivation and not ordered out by the test, so it comes
        // back by itself, and the window that had the keys gets them again.
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(Application::shared().keyWindow(), w.get());
        // The list was not cleared in between: the first two lines are from going and the last two
        // from coming back.
        EXPECT_EQ(recorder.log, (std::vector<std::string>{"resign key", "resign active", "become key", "become active"}));
        // The application outlives this round's recorder, so its pointer has to be cleared before
        // the recorder goes.
        Application::shared().delegate = nullptr;
    }
}

TEST_F(DeskLinkTest, OwnWindowsKeepTheirDeskFramesWhenScreensChange) {
    auto onSide = ownWindow(CGRect(1600, 100, 300, 200), "side");
    auto onMain = ownWindow(CGRect(100, 100, 300, 200), "main");
    // The window's own idea of its place must match the desk's list, and its AppKit frame must
    // follow from that with the present height of the primary.
    auto agree = [&](Window& w) {
        EXPECT_EQ(w.deskFrame(), desk->window(w.windowNumber())->bounds);
        double primary = NSScreen::screens().front().frame.height();
        EXPECT_EQ(w.frame(), appKitRectFromDesk(w.deskFrame(), primary));
    };
    uint32_t mainID = desk->displays()[0].id, sideID = desk->displays()[1].id;
    ASSERT_TRUE(desk->setDisplayFrame(mainID, CGRect(0, 0, 1512, 982)));
    // The loop has not been drained yet, so the window does not know of the change; its desk frame
    // must be right even so.
    EXPECT_EQ(onSide->deskFrame(), desk->window(onSide->windowNumber())->bounds) << "before the notice arrives too";
    loop.drain();
    agree(*onSide);
    agree(*onMain);
    // Only the AppKit y moves, from 900 - 300 = 600 to 982 - 300 = 682.
    EXPECT_EQ(onMain->deskFrame(), CGRect(100, 100, 300, 200)) << "a taller primary leaves desk positions alone";

    ASSERT_TRUE(desk->removeDisplay(sideID));
    loop.drain();
    agree(*onSide);
    // The window has to end up wholly inside the display that is left, not merely touch it.
    EXPECT_TRUE(desk->displays()[0].frame.contains(onSide->deskFrame())) << "moved off the display that went";
    ASSERT_TRUE(onSide->screen());
    EXPECT_EQ(onSide->screen()->displayID, mainID);
}

// A window is visible while some of it is on a display and not covered by the windows in front of
// it: another application's windows cover what they span, this process's own only when opaque.
TEST_F(DeskLinkTest, OcclusionFollowsTheWindowsInFrontAndTheDisplays) {
    auto w = ownWindow(CGRect(100, 100, 300, 200), "own");
    EXPECT_TRUE(w->occlusionVisible());
    pid_t safari = launchApp("Safari");
    uint32_t half = openWindow(safari, CGRect(0, 0, 250, 900), "Half");
    loop.drain();
    // The window spans 100 to 400 and the one in front ends at 250, so 150 points still show.
    EXPECT_TRUE(w->occlusionVisible()) << "a window over its left half leaves the right half";
    uint32_t rest = openWindow(safari, CGRect(240, 50, 400, 400), "Rest");
    loop.drain();
    // The second window covers 240 to 640 and overlaps the first, so no gap is left between them.
    // Neither covers the window alone, which means the areas have to be added up.
    EXPECT_FALSE(w->occlusionVisible()) << "two windows together cover it";
    desk->closeWindow(half);
    desk->closeWindow(rest);
    loop.drain();
    EXPECT_TRUE(w->occlusionVisible());

    // An own window in front covers it only when opaque.
    auto cover = ownWindow(CGRect(50, 50, 500, 400), "cover");
    // There is no drain here: a change to own windows shows in the answer at once, while the
    // foreign windows above were followed by one.
    EXPECT_FALSE(w->occlusionVisible());
    cover->isOpaque = false;
    EXPECT_TRUE(w->occlusionVisible());
    cover->orderOut();

    // Off every display, or ordered out, it is not visible.
    w->setFrame(appKitRectFromDesk(CGRect(3000, 100, 300, 200), 900));
    // The two displays end at 1440 + 1280 = 2720, and the window starts at 3000.
    EXPECT_FALSE(w->occlusionVisible());
    w->setFrame(appKitRectFromDesk(CGRect(1500, 100, 300, 200), 900));
    EXPECT_TRUE(w->occlusionVisible()) << "on the second display";
    w->orderOut();
    EXPECT_FALSE(w->occlusionVisible());
}

// On the simulated desk, as on a real display, an open menu holds the keys and the pointer: the
// arrows and Return choose, the pointer highlights the row under it and a click there chooses it,
// Escape and a press outside close it, and none of it reaches the window behind.
TEST_F(DeskLinkTest, AnOpenMenuTakesTheKeysAndThePointer) {
    // The window lies under the menu and under the point (1000, 600) used for presses outside, so
    // anything the menu let through would be recorded.
    auto w = ownWindow(CGRect(0, 100, 1440, 700), "behind");
    auto view = static_cast<RecordingView*>(w->contentView().get());
    view->takesKeys = true;
    w->makeKeyWindow();
    w->makeFirstResponder(view);
    Application::shared().activate(true);
    std::vector<std::string> ran;
    auto menu = Menu::make();
    menu->addItem("One", [&](MenuItem&) { ran.push_back("one"); });
    menu->addItem(MenuItem::separator());
    menu->addItem("Two", [&](MenuItem&) { ran.push_back("two"); });
    auto sub = Menu::make();
    sub->addItem("Deep", [&](MenuItem&) { ran.push_back("deep"); });
    menu->addItem("More")->setSubmenu(sub);
    auto post = [&](CGEventRef e) {
        CGEventPost(kCGHIDEventTap, e);
        desk->waitEventsRouted();
        loop.drain();
    };
    // Sends the press and the release, each routed and delivered before the next event is posted.
    auto key = [&](uint16_t code) {
        post(CGEventCreateKeyboardEvent(code, true));
        post(CGEventCreateKeyboardEvent(code, false));
    };
    auto mouse = [&](CGEventType type, CGPoint at) { post(CGEventCreateMouseEvent(type, at, kCGMouseButtonLeft)); };
    // At (300, 200) on the desk: One's row from 205, the separator, Two's row from 237, More's from 259.
    auto open = [&] {
        // The point is in AppKit coordinates: y 700 is 900 - 700 = 200 on the desk. A failed
        // ASSERT leaves only this lambda, so each call is wrapped in ASSERT_NO_FATAL_FAILURE to
        // stop the test itself.
        ASSERT_TRUE(menu->popUp(nullptr, CGPoint{300, 700}, nullptr));
        ASSERT_TRUE(menu->isOpen());
    };
    RecordingView::shared().clear();

    ASSERT_NO_FATAL_FAILURE(open());
    key(kVK::DownArrow);
    key(kVK::DownArrow);
    // The separator counts as a row: One is 0, the separator 1, Two 2 and More 3. The first Down
    // goes to 0 and the second to 2.
    EXPECT_EQ(menu->highlightedIndex(), std::optional<size_t>(2)) << "the separator is stepped over";
    key(kVK::Return);
    EXPECT_EQ(ran, std::vector<std::string>{"two"});
    EXPECT_FALSE(menu->isOpen());

    ASSERT_NO_FATAL_FAILURE(open());
    // With nothing highlighted, Up starts at the last row, More, and Right opens its submenu.
    // Return then runs the submenu's item, so a row is already chosen there.
    key(kVK::UpArrow);
    key(kVK::RightArrow);
    EXPECT_TRUE(sub->isOpen());
    key(kVK::Return);
    EXPECT_EQ(ran, (std::vector<std::string>{"two", "deep"}));

    ASSERT_NO_FATAL_FAILURE(open());
    // A letter chooses nothing, and it must not reach the window behind either, which the check on
    // the record below covers.
    key(kVK::ANSI_Q);
    key(kVK::Escape);
    EXPECT_FALSE(menu->isOpen());

    ASSERT_NO_FATAL_FAILURE(open());
    // y 248 lies in Two's row, between 237 and 259; y 215 lies in One's.
    mouse(kCGEventMouseMoved, CGPoint{320, 248});
    EXPECT_EQ(menu->highlightedIndex(), std::optional<size_t>(2)) << "the pointer highlights the row under it";
    mouse(kCGEventMouseMoved, CGPoint{320, 215});
    EXPECT_EQ(menu->highlightedIndex(), std::optional<size_t>(0));
    mouse(kCGEventLeftMouseDown, CGPoint{320, 248});
    EXPECT_TRUE(menu->isOpen()) << "a press inside chooses nothing yet";
    mouse(kCGEventLeftMouseUp, CGPoint{320, 248});
    // The release does the choosing, which adds the third entry; the count below stays at three
    // after the press outside.
    EXPECT_EQ(ran, (std::vector<std::string>{"two", "deep", "two"}));
    EXPECT_FALSE(menu->isOpen());

    ASSERT_NO_FATAL_FAILURE(open());
    mouse(kCGEventLeftMouseDown, CGPoint{1000, 600});
    EXPECT_FALSE(menu->isOpen()) << "a press outside closes the menu";
    // The menu is already closed when this release comes, and the window behind must still record
    // nothing of it.
    mouse(kCGEventLeftMouseUp, CGPoint{1000, 600});
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_TRUE(RecordingView::shared().empty()) << testing::PrintToString(RecordingView::shared())
                                                 << ": the window behind heard the menus' keys or presses";

    // With no menu open, keys and presses reach the window again.
    key(kVK::ANSI_Q);
    mouse(kCGEventLeftMouseDown, CGPoint{1000, 600});
    // One line is for the letter going down and one for the mouse press, which shows that the
    // closed menu no longer holds on to input.
    EXPECT_EQ(RecordingView::shared().size(), 2u) << testing::PrintToString(RecordingView::shared());
}

}  // namespace
}  // namespace vorn::test
