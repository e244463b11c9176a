// Cost of the window manager's layout pass against the layout engine alone, printed as ratios from
// one run: one pass (arrange plus the actors' frame writes to the desk) for 1 to 40 windows per
// workspace on 1 to 4 displays against the arrange of the same trees (the animator's tick has its
// own program, window_manager_animator); and how many Accessibility writes one window gets per tween from a slow application,
// whose actor merges the frame requests that queue up while it waits.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/system/Environment.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/WindowServerLink.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "bench/BenchDesk.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// A manual-clock main loop, an in-memory window server and a private home for the whole run.
struct Stage {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    Stage() {
        char dir[] = "/tmp/vorn-bench-wm-XXXXXX";
        if (::mkdtemp(dir)) ::setenv("HOME", dir, 1);
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
    }
};
Stage& stage() {
    static Stage s;
    return s;
}

// A desk of `displays` 1920 × 1080 displays side by side and `perDisplay` windows of one
// application on each, all managed on workspace 1 of their display.
struct Scene : bench::BenchDesk {
    std::shared_ptr<AXActor> actor;

    Scene(int displays, int perDisplay) {
        Stage& s = stage();
        std::vector<DeskDisplay> list;
        for (int d = 0; d < displays; ++d) {
            DeskDisplay display;
            display.id = uint32_t(d + 1);
            display.frame = CGRect(1920.0 * d, 0, 1920, 1080);
            display.uuid = "BENCH-" + std::to_string(d);
            list.push_back(display);
        }
        installDesk(s.loop, list);
        DeskApplication app;
        app.name = "Bench";
        pid_t pid = desk->launch(app);
        makeManager(s.loop);
        actor = wm->actor(pid, "Bench");
        wm->animator->write = [this](WindowID id, const AXUIElementRef& e, std::optional<CGPoint> p, std::optional<CGSize> z) {
            actor->setFrame(id, e, p, z);
        };
        wm->animator->onSettled = nullptr;
        for (auto& [key, display] : wm->displays)
            for (int i = 0; i < perDisplay; ++i) {
                DeskWindow w;
                w.pid = pid;
                w.bounds = CGRect(display->bounds.minX() + 100, 100, 400, 300);
                uint32_t id = desk->openWindow(w).value_or(0);
                Managed m;
                m.id = id;
                m.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, id);
                m.actor = actor;
                m.pid = pid;
                m.display = key;
                wm->windows[id] = m;
                wm->knownFrames[id] = Rect{display->bounds.minX() + 100, 100, 400, 300};
                display->spaces[0]->tree.insert(id);
            }
    }
    ~Scene() {
        // The actor goes with the manager, before its queue is waited for.
        wm.reset();
        actor.reset();
        tearDown(10);
    }
};

void BM_LayoutPass(benchmark::State& state) {
    Scene scene(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        scene.wm->applyLayout(false);
        scene.actor->waitIdle();
    }
}

void BM_Arrange(benchmark::State& state) {
    Scene scene(int(state.range(0)), int(state.range(1)));
    Gaps gaps{Theme::gapsInner, Theme::gapsOuter};
    for (auto _ : state)
        for (auto& [key, display] : scene.wm->displays) benchmark::DoNotOptimize(display->arrange(gaps));
}

void shapes(benchmark::internal::Benchmark* b) {
    for (int displays : {1, 4})
        for (int windows : {1, 10, 40, 100}) b->Args({displays, windows});
}
BENCHMARK(BM_LayoutPass)->Apply(shapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Arrange)->Apply(shapes)->Unit(benchmark::kMicrosecond);


// One 0.38 s tween at 60 frames a second against an application that takes 50 ms per
// Accessibility message, on the real clock: frame requests made, and writes that reached it.
void slowApplication() {
    RunLoop loop;  // the real clock
    auto desk = std::make_shared<Desk>(loop);
    Desk::install(desk);
    DeskDisplay display;
    display.frame = CGRect(0, 0, 1920, 1080);
    desk->setDisplays({display});
    DeskApplication app;
    app.name = "Slow";
    app.latency = 0.05;
    pid_t pid = desk->launch(app);
    DeskWindow w;
    w.pid = pid;
    w.bounds = CGRect(0, 30, 400, 300);
    uint32_t id = desk->openWindow(w).value_or(0);
    {
        AXActor actor(pid, "Slow", loop);
        auto element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, id);
        const int frames = 23;
        for (int i = 0; i < frames; ++i) {
            actor.setFrame(id, element, CGPoint{10.0 * i, 30}, std::nullopt);
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        actor.waitIdle();
        size_t flushes = actor.latencySampleCount();
        std::printf("%-52s %4d requests, %zu writes (%.1f× fewer)\n", "slow application (50 ms a message), one tween", frames,
                    flushes, flushes ? double(frames) / double(flushes) : 0.0);
    }
    AXActor::waitForEndingQueues(10);
    Desk::install(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios (one run):\n");
    for (int displays : {1, 4})
        for (int windows : {1, 10, 40, 100}) {
            std::string args = "/" + std::to_string(displays) + "/" + std::to_string(windows);
            reporter.ratio("layout pass / arrange (" + std::to_string(displays) + " displays × " +
                               std::to_string(windows) + " windows)",
                           "BM_LayoutPass" + args, "BM_Arrange" + args);
        }
    slowApplication();
    benchmark::Shutdown();
    return 0;
}
