// The window-system side of a layout pass over 20 windows — every tile's position and size written
// through Accessibility, as the window manager applies a dwindle arrangement — on the simulated desk
// and on the X11 desk (a private Xvfb with 20 real client windows; the pass ends when the server has
// applied it), and on the X11 desk again through its typed interface (one frame a window, as the window
// manager writes there now), and the same configures sent bare on the desk's connection: the server's
// floor, which an in-memory desk does not pay. Passes alternate between two arrangements so every
// write moves its window; the desks are measured in one run and the ratios printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/AXUIElement.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/x11/X11Desk.h"
#include "VornCore/layout/DwindleTree.h"
#include "bench/RatioReporter.h"
#include "tests/x11/XvfbServer.h"

namespace {

using namespace vorn;
constexpr int kWindows = 20;
std::string gClientPath;

// Two arrangements of the same windows: the dwindle tree over the screen, and over a slightly
// smaller area, so that every window moves and resizes on every pass.
std::vector<std::vector<CGRect>> arrangements() {
    std::vector<std::vector<CGRect>> out;
    for (Rect area : {Rect{0, 0, 1600, 900}, Rect{20, 30, 1560, 850}}) {
        DwindleTree tree;
        for (int i = 1; i <= kWindows; ++i) tree.insert(WindowID(i));
        auto frames = tree.arrange(area, Gaps{9, 18}).frames;
        std::vector<CGRect> list;
        for (auto& [id, r] : frames) list.push_back(CGRect(r.x, r.y, r.w, r.h));
        out.push_back(list);
    }
    return out;
}

void pass(const std::vector<AXUIElementRef>& windows, const std::vector<CGRect>& frames) {
    for (size_t i = 0; i < windows.size(); ++i) {
        AXUIElementSetAttributeValue(windows[i], "AXPosition", AXValueCreate(frames[i].origin));
        AXUIElementSetAttributeValue(windows[i], "AXSize", AXValueCreate(frames[i].size));
    }
}

void BM_LayoutPassSimulated(benchmark::State& state) {
    RunLoop loop;
    auto desk = std::make_shared<Desk>(loop);
    Desk::install(desk);
    DeskDisplay display;
    display.id = 1;
    display.frame = CGRect(0, 0, 1600, 900);
    desk->setDisplays({display});
    std::vector<AXUIElementRef> windows;
    for (int i = 0; i < kWindows; ++i) {
        DeskApplication app;
        app.name = "App" + std::to_string(i);
        pid_t pid = desk->launch(app);
        DeskWindow w;
        w.pid = pid;
        w.bounds = CGRect(10 * i, 10 * i, 400, 300);
        auto n = desk->openWindow(w);
        windows.push_back(std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, *n));
    }
    auto frames = arrangements();
    size_t turn = 0;
    for (auto _ : state) pass(windows, frames[turn++ % 2]);
    Desk::install(nullptr);
}
BENCHMARK(BM_LayoutPassSimulated)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The X11 desk with its 20 clients; each pass writes one arrangement through `write`, then waits
// for the server to have applied it.
void runX11(benchmark::State& state,
            const std::function<void(X11Desk&, const std::vector<AXUIElementRef>&, const std::vector<CGRect>&)>& write) {
    test::XvfbServer server;
    if (!server.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    RunLoop loop;
    std::thread thread([&] { loop.run(); });
    X11Desk::Options options;
    options.display = server.display();
    auto started = loop.postAndWait(
        std::function<Result<std::shared_ptr<X11Desk>, std::string>()>([&] { return X11Desk::start(loop, options); }), 20, 30);
    std::vector<std::unique_ptr<test::XProcess>> clients;
    std::shared_ptr<X11Desk> desk = started && *started ? **started : nullptr;
    if (desk) {
        WindowSystem::install(desk);
        for (int i = 0; i < kWindows; ++i) clients.push_back(server.start({gClientPath, "--title", "w" + std::to_string(i)}));
        test::within(30, [&] { return desk->clients().size() == size_t(kWindows); });
    }
    std::vector<AXUIElementRef> windows;
    if (desk)
        for (auto& c : desk->clients()) windows.push_back(std::make_shared<AXUIElement>(AXUIElement::Kind::Window, c.pid, c.window));
    if (windows.size() != size_t(kWindows)) {
        state.SkipWithError("the clients did not map");
    } else {
        auto frames = arrangements();
        xcb_connection_t* c = desk->connection().raw();
        size_t turn = 0;
        for (auto _ : state) {
            write(*desk, windows, frames[turn++ % 2]);
            // The pass is done when the server has applied it: one round trip after the writes.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
    }
    if (desk) (void)loop.postAndWait([desk] { desk->stop(); }, 10, 10);
    WindowSystem::install(nullptr);
    while (!clients.empty()) clients.pop_back();
    loop.stop();
    thread.join();
}

// Through Accessibility, as the window manager wrote before it met the X11 desk's table directly.
void BM_LayoutPassX11(benchmark::State& state) {
    runX11(state, [](X11Desk&, const std::vector<AXUIElementRef>& windows, const std::vector<CGRect>& frames) {
        pass(windows, frames);
    });
}
BENCHMARK(BM_LayoutPassX11)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Through the typed interface, as the window manager writes on X11 now: one frame a window.
void BM_LayoutPassX11Typed(benchmark::State& state) {
    runX11(state, [](X11Desk& desk, const std::vector<AXUIElementRef>& windows, const std::vector<CGRect>& frames) {
        for (size_t i = 0; i < windows.size(); ++i) desk.setClientFrame(windows[i]->window, frames[i]);
    });
}
BENCHMARK(BM_LayoutPassX11Typed)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The floor under both: the same configures sent straight on the desk's own connection, with none of
// the desk's bookkeeping, and one flush. What is left above it is the desk's own cost.
void BM_LayoutPassBareXcb(benchmark::State& state) {
    runX11(state, [](X11Desk& desk, const std::vector<AXUIElementRef>& windows, const std::vector<CGRect>& frames) {
        xcb_connection_t* c = desk.connection().raw();
        const uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        for (size_t i = 0; i < windows.size(); ++i) {
            const CGRect& f = frames[i];
            const uint32_t values[] = {uint32_t(int32_t(f.minX())), uint32_t(int32_t(f.minY())), uint32_t(f.width()),
                                       uint32_t(f.height())};
            xcb_configure_window(c, windows[i]->window, mask, values);
        }
        xcb_flush(c);
    });
}
BENCHMARK(BM_LayoutPassBareXcb)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    std::string self = argv[0];
    gClientPath = self.substr(0, self.rfind('/') + 1) + "x11_test_client";
    return runWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.ratio("layout pass of 20 windows, X11 / simulated", "BM_LayoutPassX11/min_time:1.000",
                       "BM_LayoutPassSimulated/min_time:1.000");
        reporter.ratio("layout pass of 20 windows, X11 typed / simulated", "BM_LayoutPassX11Typed/min_time:1.000",
                       "BM_LayoutPassSimulated/min_time:1.000");
        reporter.ratio("layout pass of 20 windows, X11 typed / bare configures", "BM_LayoutPassX11Typed/min_time:1.000",
                       "BM_LayoutPassBareXcb/min_time:1.000");
    });
}
