// The bar event tap's callback per event kind (a press on a bar, on a tile, on the chrome, a drag
// step) on desks of 50 and 1000 on-screen windows, p50 and p99 as ratios to a pass-through
// callback; and one mouse-focus tick at 50, 500 and 1000 windows as a ratio to one copy of the
// window list (a tick makes at most three). Times are taken around direct calls of the callback,
// as the tap's thread makes them.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/CGEvent.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/desk/WindowList.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/ListedWindows.h"
#include "VornCore/windows/MouseFocusRules.h"

namespace {

using namespace vorn;
using Clock = std::chrono::steady_clock;

// The default sample count; at 2000 the p99 pick is index 1980 of the sorted times, which leaves
// 19 slower samples above it.
constexpr int kSamples = 2000;

struct Percentiles {
    double p50 = 0, p99 = 0;
};

// Each call is timed on its own, because percentiles need separate samples and not a total. The
// two clock reads fall inside every sample, in the baseline as in the measured runs. `f` gets the
// sample's index, which the drag step uses to vary its point.
template <class F>
Percentiles measure(F&& f, int samples = kSamples) {
    std::vector<double> ns;
    ns.reserve(size_t(samples));
    for (int i = 0; i < samples; ++i) {
        auto t0 = Clock::now();
        f(i);
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    std::sort(ns.begin(), ns.end());
    // Both picks index the sorted times: 500 samples give places 250 and 495, 300 samples give 150
    // and 297. `samples` has to be at least 1, since an empty vector has no element to pick.
    return {ns[ns.size() / 2], ns[ns.size() * 99 / 100]};
}

CGEventRef passThrough(CGEventTapProxy, CGEventType, const CGEventRef& event, void*) { return event; }

// Installs the new desk as the current one, so a caller has to uninstall it with
// `Desk::install(nullptr)` before the next size is set up. The loop is drained before returning,
// which keeps the work queued by opening the windows out of the first samples.
std::shared_ptr<Desk> deskWith(RunLoop& loop, int windows) {
    auto desk = std::make_shared<Desk>(loop);
    Desk::install(desk);
    DeskDisplay d;
    d.id = 1;
    d.frame = CGRect(0, 0, 3840, 2160);
    d.name = "Bench";
    desk->setDisplays({d});
    DeskWindow rails;
    rails.own = true;
    rails.layer = -2147483622;
    rails.bounds = d.frame;
    desk->registerOwnWindow(rails);
    DeskApplication app;
    app.name = "Many";
    app.bundle = "com.example.Many";
    pid_t pid = desk->launch(app);
    // Forty windows to a row, 10 points apart both ways: window 999 lands at x 2390, y 1440.
    for (int i = 0; i < windows; ++i) {
        DeskWindow w;
        w.pid = pid;
        // Off the points the presses use, so each press walks the whole list.
        w.bounds = CGRect(2000 + (i % 40) * 10, 1200 + (i / 40) * 10, 300, 200);
        desk->openWindow(w);
    }
    loop.drain();
    return desk;
}

}  // namespace

int main() {
    char dir[] = "/tmp/vorn-bench-bartap-XXXXXX";
    // HOME moves to a fresh folder before the loop and the tap exist, so whatever they look up
    // under it does not come from the user's own home.
    if (::mkdtemp(dir)) ::setenv("HOME", dir, 1);
    RunLoop loop;
    RunLoop::setMain(&loop);
    Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());

    std::printf("bar tap callback, ratio to a pass-through callback (p50 / p99):\n");
    for (int windows : {50, 1000}) {
        auto desk = deskWith(loop, windows);
        BarDragTap tap(loop);
        // The bar covers x 1000 to 1008, exactly the gap between the two tiles fed below (20 to
        // 1000 and 1008 to 1988). A press at x 1004 therefore hits the bar, one at 500 the left
        // tile, and one at 10 only the chrome.
        HandleBar bar{Rect{1000, 40, 8, 1000}, 1, false, "d"};
        tap.feedChrome({bar}, {Rect{0, 25, 3840, 2135}}, {}, {}, {Rect{20, 40, 980, 1000}, Rect{1008, 40, 980, 1000}});
        // Empty handlers, so the figures hold the tap's own work and nothing done in answer to it.
        tap.onDrag = [](const HandleBar&, double) {};
        tap.onEnd = [] {};
        tap.onRailClick = [](Point, bool) {};
        auto event = [](CGEventType type, CGPoint p) { return CGEventCreateMouseEvent(type, p, kCGMouseButtonLeft); };
        // The baseline builds its event inside the timed call, as the measured kinds do, so the
        // cost of making an event is on both sides of the ratio.
        auto base = measure([&](int) { passThrough(nullptr, kCGEventLeftMouseDown, event(kCGEventLeftMouseDown, {500, 500}), nullptr); });
        auto kind = [&](const char* name, Percentiles p) {
            std::printf("  %4d windows  %-14s %8.1f / %8.1f\n", windows, name, p.p50 / base.p50, p.p99 / base.p99);
        };
        // Down and up are timed as one sample, so that each press starts with the button released.
        // The figure thus covers two callbacks and two events, over a baseline of one each.
        auto press = [&](CGPoint at) {
            return measure([&](int) {
                BarDragTap::callback(nullptr, kCGEventLeftMouseDown, event(kCGEventLeftMouseDown, at), &tap);
                BarDragTap::callback(nullptr, kCGEventLeftMouseUp, event(kCGEventLeftMouseUp, at), &tap);
            }, 500);
        };
        kind("press on bar", press({1004, 500}));
        kind("press on tile", press({500, 500}));
        kind("press on chrome", press({10, 500}));
        // The press that starts the drag stays outside the timing; each sample is then one step of
        // a drag under way, with x switching between 1004 and 1005.
        BarDragTap::callback(nullptr, kCGEventLeftMouseDown, event(kCGEventLeftMouseDown, {1004, 500}), &tap);
        kind("drag step", measure([&](int i) {
                 BarDragTap::callback(nullptr, kCGEventLeftMouseDragged,
                                      event(kCGEventLeftMouseDragged, {1004.0 + (i % 2), 500}), &tap);
             }));
        BarDragTap::callback(nullptr, kCGEventLeftMouseUp, event(kCGEventLeftMouseUp, {1004, 500}), &tap);
        // Runs what the presses left on the loop while the tap, its handlers and the desk still
        // exist.
        loop.drain();
        Desk::install(nullptr);
    }

    std::printf("mouse-focus tick (three list reads and the rules), ratio to one window-list copy (p50):\n");
    for (int windows : {50, 500, 1000}) {
        auto desk = deskWith(loop, windows);
        auto copy = measure([](int) { (void)CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID); }, 300);
        MouseFocusRules::Facts facts;
        auto tick = measure([&](int) {
            auto a = listedWindows(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements);
            // The point lies inside the first window (2000 to 2300 by 1200 to 1400), so there is a
            // window under the pointer to find.
            auto top = MouseFocusRules::topmostWindow(*a, Point{2100, 1300}, {});
            auto b = listedWindows(kCGWindowListOptionOnScreenOnly);
            (void)MouseFocusRules::overlayBlocksFocus(*b, Point{2100, 1300}, top, facts);
            auto c = listedWindows(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements);
            if (top) (void)MouseFocusRules::floatBuriedBy(*c, *top, {1});
        }, 300);
        std::printf("  %4d windows  %6.2f\n", windows, tick.p50 / copy.p50);
        Desk::install(nullptr);
    }
    RunLoop::setMain(nullptr);
    return 0;
}
