// A display whose resolution (Xft.dpi) is twice the usual: a point is two pixels. The desk gives its
// displays, clients' frames and the pointer in points, places and moves things in pixels, draws the
// kit's windows with two pixels a point, takes the screen at its full resolution, and a click reaches
// a kit view at the point it was made.
#include <xcb/xtest.h>

#include <fstream>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CGGeometry.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/x11/X11WindowServer.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

// Orange with a one-point black frame; remembers where it was pressed.
class Swatch : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect&) override {
        ctx.setFillColor(Color::rgb(0, 0, 0));
        ctx.fill(bounds());
        ctx.setFillColor(Color::rgb(1, 0.5, 0));
        ctx.fill(bounds().insetBy(1, 1));
    }
    void mouseDown(const Event& e) override {
        std::lock_guard lock(mutex);
        pressedAt = convertFromWindow(e.locationInWindow);
    }
    std::optional<CGPoint> pressed() {
        std::lock_guard lock(mutex);
        return pressedAt;
    }
    std::mutex mutex;
    std::optional<CGPoint> pressedAt;
};

class X11HiDpi : public X11DeskTest {
protected:
    void TearDown() override {
        endOwnWindow(link_, window_);
        X11DeskTest::TearDown();
    }
    // Sets the display's resources as xrdb does.
    bool setResources(const std::string& text) {
        TempDir folder("vorn-x11-dpi");
        std::ofstream(folder / "resources") << text;
        XProcess* xrdb = run({"xrdb", "-nocpp", "-merge", folder / "resources"});
        return within(20, [&] { return !xrdb->running(); }) && xrdb->exitCode() == 0;
    }
    std::shared_ptr<X11WindowServer> link_;
    std::unique_ptr<Window> window_;
};

TEST_F(X11HiDpi, APointIsTwoPixelsForTheDeskItsWindowsAndItsScreenshots) {
    if (std::system("command -v xrdb >/dev/null 2>&1") != 0) GTEST_SKIP() << "xrdb is not installed (scripts/setup installs it)";
    ASSERT_TRUE(setResources("Xft.antialias:\t1\nXft.dpi:\t192\n"));
    ASSERT_TRUE(startDesk());
    EXPECT_EQ(desk_->backingScale(), 2);

    // The display: 1600 × 900 pixels are 800 × 450 points, at two pixels a point.
    auto displays = desk_->displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].frame, CGRect(0, 0, 800, 450));
    EXPECT_EQ(displays[0].scale, 2);

    // A client sized in points takes twice as many pixels, and reads back what was asked.
    uint32_t free = openClient({"--title", "free", "--size", "200x100"});
    ASSERT_TRUE(free);
    auto e = windowElement(free);
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXPosition", AXValueCreate(CGPoint{400, 50})), kAXErrorSuccess);
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXSize", AXValueCreate(CGSize{300, 200})), kAXErrorSuccess);
    EXPECT_TRUE(within(10, [&] { return geometry(free) == CGRect(800, 100, 600, 400); })) << "the server has it at " << geometry(free).minX() << "," << geometry(free).minY();
    CFValue size;
    ASSERT_EQ(AXUIElementCopyAttributeValue(e, "AXSize", &size), kAXErrorSuccess);
    CGSize read;
    ASSERT_TRUE(AXValueGetValue(size, AXValueType::CGSize, &read));
    EXPECT_EQ(read, (CGSize{300, 200}));
    EXPECT_EQ(client(free)->frame, CGRect(400, 50, 300, 200));

    // A kit window at desk (50, 100), 200 × 100 points: 400 × 200 pixels from (100, 200).
    auto swatch = std::make_shared<Swatch>(CGRect());
    uint32_t number = *loop_.postAndWait(std::function<uint32_t()>([&] {
        link_ = X11WindowServer::attach(desk_, loop_);
        window_ = std::make_unique<Window>(appKitRectFromDesk(CGRect(50, 100, 200, 100), 450), WindowStyle::borderless);
        window_->setContentView(swatch);
        window_->orderFront();
        return window_->windowNumber();
    }), 60, 60);
    ASSERT_TRUE(within(20, [&] { return viewable(number) && geometry(number) == CGRect(100, 200, 400, 200); }))
        << "at " << geometry(number).minX() << "," << geometry(number).minY() << " " << geometry(number).width();

    // The screenshot has every pixel; the black frame is one point, two pixels wide.
    Bitmap shot;
    ASSERT_TRUE(within(20, [&] {
        shot = *loop_.postAndWait(std::function<Bitmap()>([&] {
            link_->presentDirty();
            return desk_->capture(displays[0].frame);
        }), 60, 60);
        return shot.width() == 1600 && shot.height() == 900 && shot.pixel(300, 300).green > 0.4;
    })) << "the window was not drawn";
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) (void)shot.writePNG(std::string(keep) + "/hidpi.png");
    for (auto [x, y, orange] : std::vector<std::tuple<int, int, bool>>{
             {100, 200, false}, {101, 201, false}, {102, 202, true}, {300, 300, true}, {497, 397, true}, {498, 398, false}}) {
        Color c = shot.pixel(x, y);
        EXPECT_EQ(c.red > 0.9 && c.green > 0.4 && c.green < 0.6, orange) << x << "," << y;
    }

    // A click at desk (150, 150) is pixel (300, 300); the view hears it at its own (100, 50).
    ASSERT_TRUE(*loop_.postAndWait(std::function<bool()>([] {
        for (auto type : {kCGEventLeftMouseDown, kCGEventLeftMouseUp})
            CGEventPost(kCGHIDEventTap, CGEventCreateMouseEvent(type, CGPoint{150, 150}, kCGMouseButtonLeft));
        return true;
    }), 60, 60));
    auto* pointer = xcb_query_pointer_reply(own_, xcb_query_pointer(own_, root_), nullptr);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->root_x, 300);
    EXPECT_EQ(pointer->root_y, 300);
    std::free(pointer);
    EXPECT_EQ(desk_->mouseLocation(), (CGPoint{150, 150}));
    ASSERT_TRUE(within(20, [&] { return swatch->pressed().has_value(); })) << "the click did not reach the view";
    EXPECT_EQ(*swatch->pressed(), (CGPoint{100, 50}));
}

// Xft.dpi changed while the desk runs (xrdb, as a desktop's settings do): the desk follows it at once,
// as toolkits do. The display is in the new points, and a kit window keeps its frame in points, so
// the server has it at twice the pixels, drawn whole at the new scale.
TEST_F(X11HiDpi, AChangeOfXftDpiWhileRunningIsFollowed) {
    if (std::system("command -v xrdb >/dev/null 2>&1") != 0) GTEST_SKIP() << "xrdb is not installed (scripts/setup installs it)";
    ASSERT_TRUE(setResources("Xft.dpi:\t96\n"));
    ASSERT_TRUE(startDesk());
    auto onLoop = [&](std::function<double()> read) { return *loop_.postAndWait(std::move(read), 60, 60); };
    EXPECT_EQ(onLoop([&] { return desk_->backingScale(); }), 1);
    auto swatch = std::make_shared<Swatch>(CGRect());
    uint32_t number = *loop_.postAndWait(std::function<uint32_t()>([&] {
        link_ = X11WindowServer::attach(desk_, loop_);
        window_ = std::make_unique<Window>(appKitRectFromDesk(CGRect(50, 100, 200, 100), 900), WindowStyle::borderless);
        window_->setContentView(swatch);
        window_->orderFront();
        return window_->windowNumber();
    }), 60, 60);
    ASSERT_TRUE(within(20, [&] { return viewable(number) && geometry(number) == CGRect(50, 100, 200, 100); }));

    ASSERT_TRUE(setResources("Xft.dpi:\t192\n"));
    EXPECT_TRUE(within(20, [&] { return onLoop([&] { return desk_->backingScale(); }) == 2; })) << "the new resolution was not followed";
    EXPECT_TRUE(within(20, [&] {
        return onLoop([&] {
            auto displays = desk_->displays();
            return displays.size() == 1 && displays[0].frame == CGRect(0, 0, 800, 450) ? 1.0 : 0.0;
        }) == 1;
    })) << "the display is not in the new points";
    EXPECT_TRUE(within(20, [&] { return geometry(number) == CGRect(100, 200, 400, 200); }))
        << "at " << geometry(number).minX() << "," << geometry(number).minY() << " " << geometry(number).width();
    // Drawn whole at the new size: its inside is orange to the far corner, its one-point frame two pixels.
    Bitmap shot;
    EXPECT_TRUE(within(20, [&] {
        shot = *loop_.postAndWait(std::function<Bitmap()>([&] {
            link_->presentDirty();
            return desk_->capture(CGRect(0, 0, 800, 450));
        }), 60, 60);
        auto orange = [&](int x, int y) {
            Color c = shot.pixel(x, y);
            return c.red > 0.9 && c.green > 0.4 && c.green < 0.6;
        };
        return shot.width() == 1600 && orange(300, 300) && orange(497, 397) && !orange(101, 201);
    })) << "the window was not drawn at the new scale";
}

}  // namespace
}  // namespace vorn::test
