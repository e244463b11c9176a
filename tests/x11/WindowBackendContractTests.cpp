// The typed window interface as a contract: the same cases run on the simulated desk and on the X11
// desk over a private Xvfb (with real client windows), so the two backends cannot drift apart. Each
// backend runs on a loop thread of its own, as the program runs it on its main loop; its events are
// heard there.
#include <functional>
#include <mutex>

#include "Platform/simdesk/Desk.h"
#include "Platform/desk/WindowBackend.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

// What a case asks of a client window: its title, where it opens, a minimum size, a dialog.
struct ClientSpec {
    std::string title = "contract";
    CGRect frame{200, 200, 320, 240};
    std::optional<CGSize> minimum;
    bool dialog = false;
    bool fixedSize = false;  // takes no size but its own
};

// One backend as the cases meet it.
struct Harness {
    std::string name;
    std::function<WindowBackend&()> backend;
    std::function<uint32_t(const ClientSpec&)> open;  // 0: not opened
};

// The events a subscriber heard, by kind and window.
struct HeardEvents {
    std::mutex mutex;
    std::vector<WindowEvent> events;
    size_t count(WindowEvent::Kind kind, uint32_t window) {
        std::lock_guard lock(mutex);
        return size_t(std::count_if(events.begin(), events.end(),
                                    [&](const WindowEvent& e) { return e.kind == kind && e.window == window; }));
    }
};

class WindowBackendContract : public X11DeskTest {
protected:
    void TearDown() override {
        if (subscribed_ && current_) current_->unsubscribe(subscribed_);
        if (desk_ == nullptr && simulated_) simulated_.reset();
        X11DeskTest::TearDown();
        simulated_.reset();
    }

    Harness simulatedHarness() {
        simulated_ = std::make_shared<Desk>(loop_);
        DeskDisplay display;
        display.id = 1;
        display.frame = CGRect(0, 0, 1600, 900);
        simulated_->setDisplays({display});
        DeskApplication app;
        app.name = "Contract";
        app.bundle = "org.example.contract";
        pid_t pid = simulated_->launch(app);
        return {"simulated", [this]() -> WindowBackend& { return *simulated_; },
                [this, pid](const ClientSpec& spec) -> uint32_t {
                    DeskWindow window;
                    window.pid = pid;
                    window.title = spec.title;
                    window.bounds = spec.frame;
                    window.minSize = spec.minimum;
                    if (spec.dialog) window.subrole = "AXDialog";
                    window.fixedSize = spec.fixedSize;
                    return simulated_->openWindow(window).value_or(0);
                }};
    }

    Harness x11Harness() {
        EXPECT_TRUE(startDesk());
        return {"x11", [this]() -> WindowBackend& { return *desk_; },
                [this](const ClientSpec& spec) -> uint32_t {
                    std::vector<std::string> args = {"--title", spec.title, "--pos",
                                                     fmt(spec.frame.minX(), ',', spec.frame.minY()), "--size",
                                                     fmt(spec.frame.width(), 'x', spec.frame.height())};
                    if (spec.minimum) args.insert(args.end(), {"--min", fmt(spec.minimum->width, 'x', spec.minimum->height)});
                    if (spec.dialog) args.insert(args.end(), {"--type", "DIALOG"});
                    if (spec.fixedSize) {
                        const std::string size = fmt(spec.frame.width(), 'x', spec.frame.height());
                        args.insert(args.end(), {"--min", size, "--max", size});
                    }
                    return openClient(args);
                }};
    }

    static std::string fmt(double a, char sep, double b) {
        return std::to_string(int(a)) + sep + std::to_string(int(b));
    }

    // Runs `job` on the backend's loop and waits for it to finish (not only to start: a wait without
    // a grace for the end answers "still running" whenever the loop thread is inside the job).
    bool onLoop(const std::function<void()>& job) { return bool(loop_.postAndWait(job, 10, 10)); }

    // Subscribes on the backend's loop, where its events are heard.
    void listen(WindowBackend& backend, HeardEvents& heard) {
        current_ = &backend;
        ASSERT_TRUE(onLoop([&] {
            subscribed_ = backend.subscribe([&heard](const WindowEvent& e) {
                std::lock_guard lock(heard.mutex);
                heard.events.push_back(e);
            });
        }));
    }

    // Runs every case of the contract on one backend.
    void runContract(const Harness& h) {
        SCOPED_TRACE(h.name);
        WindowBackend& backend = h.backend();
        HeardEvents heard;
        listen(backend, heard);
        using Kind = WindowEvent::Kind;

        // A window appears with its properties, and the event says so.
        uint32_t plain = h.open({"plain window", CGRect{200, 200, 320, 240}, std::nullopt, false, false});
        ASSERT_NE(plain, 0u);
        EXPECT_TRUE(within(10, [&] { return heard.count(Kind::appeared, plain) == 1; }));
        auto described = backend.clientWindow(plain);
        ASSERT_TRUE(described);
        EXPECT_EQ(described->id, plain);
        EXPECT_GT(described->pid, 0);
        EXPECT_EQ(described->role, "AXWindow");
        EXPECT_EQ(described->subrole, "AXStandardWindow");
        EXPECT_EQ(described->title, "plain window");
        EXPECT_EQ(described->frame.size, (CGSize{320, 240}));
        EXPECT_FALSE(described->minimised);
        EXPECT_FALSE(described->fullScreen);
        // The title bar's buttons; no sheet, and no tree inside another program's window.
        EXPECT_EQ(described->buttons, unsigned(AllButtons));
        EXPECT_EQ(described->sheets, 0);
        EXPECT_FALSE(described->fixedSize);
        EXPECT_TRUE(described->nodes.empty());
        EXPECT_EQ(backend.accessibleWindow(plain)->id, plain);
        auto listed = backend.clientWindows();
        EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const ClientWindow& c) { return c.id == plain; }), 1);

        // A dialog says so; a minimum size is told and holds against a smaller frame.
        uint32_t dialog = h.open({"a dialog", CGRect{300, 300, 200, 150}, std::nullopt, true, false});
        ASSERT_NE(dialog, 0u);
        ASSERT_TRUE(within(10, [&] { return backend.clientWindow(dialog).has_value(); }));
        EXPECT_EQ(backend.clientWindow(dialog)->subrole, "AXDialog");
        uint32_t bounded = h.open({"bounded", CGRect{100, 100, 500, 400}, CGSize{400, 300}, false, false});
        ASSERT_NE(bounded, 0u);
        ASSERT_TRUE(within(10, [&] { return backend.clientWindow(bounded).has_value(); }));
        EXPECT_EQ(backend.clientWindow(bounded)->hints.minimum, (CGSize{400, 300}));
        ASSERT_TRUE(onLoop([&] { backend.setClientFrame(bounded, CGRect(50, 60, 100, 100)); }));
        EXPECT_TRUE(within(10, [&] { return backend.clientWindow(bounded)->frame == CGRect(50, 60, 400, 300); }))
            << "the window took " << backend.clientWindow(bounded)->frame.width() << "x"
            << backend.clientWindow(bounded)->frame.height();

        // A window of one size says it refuses every other.
        uint32_t fixed = h.open({"fixed", CGRect{700, 500, 300, 200}, std::nullopt, false, true});
        ASSERT_NE(fixed, 0u);
        EXPECT_TRUE(within(10, [&] { auto c = backend.clientWindow(fixed); return c && c->fixedSize; }));

        // Its application, which answers messages; one that does not run neither answers nor is told.
        const pid_t pid = described->pid;
        const pid_t nobody = 999999;
        auto app = backend.clientApplication(pid);
        ASSERT_TRUE(app);
        EXPECT_EQ(std::count(app->windows.begin(), app->windows.end(), plain), 1);
        EXPECT_EQ(backend.messageApplication(pid, 0), kAXErrorSuccess);
        EXPECT_EQ(backend.messageApplication(nobody, 0), kAXErrorCannotComplete);
        EXPECT_FALSE(backend.clientApplication(nobody));

        // A size alone is fitted to the hints and keeps the origin; a position alone keeps the size.
        const pid_t boundedPid = backend.clientWindow(bounded)->pid;
        ASSERT_TRUE(onLoop([&] { backend.resizeClient(bounded, CGSize{100, 100}); }));
        ASSERT_TRUE(onLoop([&] { backend.moveClient(bounded, CGPoint{80, 90}); }));
        EXPECT_TRUE(within(10, [&] { return backend.clientWindow(bounded)->frame == CGRect(80, 90, 400, 300); }));
        ASSERT_TRUE(onLoop([&] { backend.resizeClient(bounded, CGSize{450, 350}); }));
        EXPECT_TRUE(within(10, [&] { return backend.clientWindow(bounded)->frame == CGRect(80, 90, 450, 350); }));

        // Raised, it is its application's main window and the one found at a point inside it, for any
        // application or its own, never for one that does not run.
        ASSERT_TRUE(onLoop([&] { backend.raiseClient(bounded); }));
        EXPECT_TRUE(within(10, [&] { return backend.clientApplication(boundedPid)->mainWindow == bounded; }));
        EXPECT_TRUE(within(10, [&] {
            auto hit = backend.accessibleWindowAt(CGPoint{100, 110}, std::nullopt);
            return hit && hit->id == bounded;
        }));
        EXPECT_EQ(backend.accessibleWindowAt(CGPoint{100, 110}, boundedPid)->id, bounded);
        EXPECT_FALSE(backend.accessibleWindowAt(CGPoint{100, 110}, nobody));

        // Main and focused within its application, as told; the application brought forward.
        const pid_t dialogPid = backend.clientWindow(dialog)->pid;
        ASSERT_TRUE(onLoop([&] { backend.makeMainClient(dialog); }));
        EXPECT_EQ(backend.clientApplication(dialogPid)->mainWindow, dialog);
        ASSERT_TRUE(onLoop([&] { backend.focusWithinApplication(bounded); }));
        EXPECT_TRUE(within(10, [&] { return backend.clientApplication(boundedPid)->focusedWindow == bounded; }));
        ASSERT_TRUE(onLoop([&] { backend.activateApplication(boundedPid); }));
        EXPECT_TRUE(within(10, [&] {
            return backend.frontmostClientApplication() == boundedPid && backend.clientApplication(boundedPid)->frontmost;
        }));

        // Full screen and back; zoomed, it fills the visible part of its display.
        ASSERT_TRUE(onLoop([&] { backend.setClientFullScreen(bounded, true); }));
        EXPECT_TRUE(within(10, [&] { return backend.clientWindow(bounded)->fullScreen; }));
        ASSERT_TRUE(onLoop([&] { backend.setClientFullScreen(bounded, false); }));
        EXPECT_TRUE(within(10, [&] { return !backend.clientWindow(bounded)->fullScreen; }));
        const CGRect visible = backend.backendDisplays().front().visible;
        ASSERT_TRUE(onLoop([&] { backend.zoomClient(bounded); }));
        EXPECT_TRUE(within(10, [&] { return backend.clientWindow(bounded)->frame == visible; }))
            << "zoomed to " << backend.clientWindow(bounded)->frame.minX() << "," << backend.clientWindow(bounded)->frame.minY()
            << " " << backend.clientWindow(bounded)->frame.width() << "x" << backend.clientWindow(bounded)->frame.height();

        // A frame written is the frame read, and the move and resize are heard.
        const CGRect target(610, 120, 500, 380);
        bool written = false;
        ASSERT_TRUE(onLoop([&] { written = backend.setClientFrame(plain, target); }));
        EXPECT_TRUE(written);
        EXPECT_TRUE(within(10, [&] { return backend.clientWindow(plain)->frame == target; }));
        EXPECT_TRUE(within(10, [&] { return heard.count(Kind::moved, plain) > 0 && heard.count(Kind::resized, plain) > 0; }));

        // Minimised and back, each heard as itself.
        ASSERT_TRUE(onLoop([&] { backend.minimiseClient(plain, true); }));
        EXPECT_TRUE(within(10, [&] { return backend.clientWindow(plain)->minimised; }));
        EXPECT_TRUE(within(10, [&] { return heard.count(Kind::minimised, plain) == 1; }));
        ASSERT_TRUE(onLoop([&] { backend.minimiseClient(plain, false); }));
        EXPECT_TRUE(within(10, [&] { return !backend.clientWindow(plain)->minimised; }));
        EXPECT_TRUE(within(10, [&] { return heard.count(Kind::restored, plain) == 1; }));
        EXPECT_EQ(heard.count(Kind::minimised, plain), 1);

        // Focused, and the focus heard.
        ASSERT_TRUE(onLoop([&] { backend.focusClient(dialog); }));
        EXPECT_TRUE(within(10, [&] { return heard.count(Kind::focused, dialog) > 0; }));

        // Closed: gone from the table, the event heard, and a later write refused.
        ASSERT_TRUE(onLoop([&] { backend.closeClient(plain); }));
        EXPECT_TRUE(within(10, [&] { return heard.count(Kind::gone, plain) == 1; }));
        EXPECT_FALSE(backend.clientWindow(plain));
        bool late = true;
        ASSERT_TRUE(onLoop([&] { late = backend.setClientFrame(plain, target); }));
        EXPECT_FALSE(late);

        // The displays, each with a visible part inside it.
        auto displays = backend.backendDisplays();
        ASSERT_FALSE(displays.empty());
        for (const auto& d : displays) EXPECT_TRUE(d.display.frame.contains(d.visible.origin));
    }

    std::shared_ptr<Desk> simulated_;
    WindowBackend* current_ = nullptr;
    uint64_t subscribed_ = 0;
};

TEST_F(WindowBackendContract, TheSimulatedDeskKeepsTheContract) { runContract(simulatedHarness()); }

TEST_F(WindowBackendContract, TheX11DeskKeepsTheContract) { runContract(x11Harness()); }

}  // namespace
}  // namespace vorn::test
