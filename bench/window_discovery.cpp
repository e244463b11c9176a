// The first discovery of a desk of 100 applications with 5 windows each, every Accessibility message
// taking 1 ms or 50 ms (real time), and one hung application whose messages run into the 0.25 s
// time-out: the time until discoverAll completes and the longest stall of the main loop (the largest
// gap between two turns of a 1 ms timer), against the serial sum of the latencies (one application's
// discovery on its own, times the number of applications). The actors should overlap the
// applications, and the main loop should never wait on one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/windows/AXActor.h"
#include "bench/BenchDesk.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;
using Seconds = std::chrono::duration<double>;

constexpr int kApps = 100;
constexpr int kWindowsPerApp = 5;

struct Stage {
    RunLoop loop;  // the real clock: latencies are slept
    Stage() {
        char dir[] = "/tmp/vorn-bench-discovery-XXXXXX";
        if (::mkdtemp(dir)) ::setenv("HOME", dir, 1);
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
    }
};
Stage& stage() {
    static Stage s;
    return s;
}

struct Outcome {
    double completion = 0;  // seconds until discoverAll's completion ran
    double longestStall = 0;
    size_t managed = 0;
};

// A desk of `apps` applications with `kWindowsPerApp` windows each and the given latency, plus a
// hung application when asked; discoverAll on a fresh manager, the main loop running meanwhile.
Outcome discover(int apps, double latency, bool withHung) {
    Stage& s = stage();
    DeskDisplay display;
    display.id = 1;
    display.frame = CGRect(0, 0, 3840, 2160);
    display.uuid = "BENCH";
    bench::BenchDesk bench;
    bench.installDesk(s.loop, {display});
    Desk* desk = bench.desk.get();
    for (int a = 0; a < apps; ++a) {
        DeskApplication app;
        app.name = "App" + std::to_string(a);
        app.bundle = "com.example.app" + std::to_string(a);
        pid_t pid = desk->launch(app);
        for (int w = 0; w < kWindowsPerApp; ++w) {
            DeskWindow window;
            window.pid = pid;
            window.bounds = CGRect(100 + 20 * w, 100 + 20 * w, 800, 600);
            desk->openWindow(window);
        }
        desk->setBehaviour(pid, latency, false);
    }
    if (withHung) {
        DeskApplication hung;
        hung.name = "Hung";
        hung.bundle = "com.example.hung";
        pid_t pid = desk->launch(hung);
        DeskWindow window;
        window.pid = pid;
        window.bounds = CGRect(300, 300, 800, 600);
        desk->openWindow(window);
        desk->setBehaviour(pid, 0, true);
    }
    s.loop.drain();

    Outcome out;
    bench.makeManager(s.loop);
    WindowManager* wm = bench.wm.get();
    auto start = std::chrono::steady_clock::now();
    auto last = start;
    uint64_t ticker = s.loop.every(0.001, [&] {
        auto now = std::chrono::steady_clock::now();
        out.longestStall = std::max(out.longestStall, Seconds(now - last).count());
        last = now;
    });
    bool done = false;
    wm->discoverAll([&] {
        out.completion = Seconds(std::chrono::steady_clock::now() - start).count();
        done = true;
        s.loop.stop();
    });
    if (!done) s.loop.run();
    s.loop.cancel(ticker);
    out.managed = wm->windows.size();
    bench.tearDown(5);
    return out;
}

void BM_Discovery(benchmark::State& state) {
    const double latency = double(state.range(0)) / 1000;
    const bool hung = state.range(1) != 0;
    Outcome last;
    for (auto _ : state) {
        last = discover(kApps, latency, hung);
        state.SetIterationTime(last.completion);
    }
    state.counters["stall_ms"] = last.longestStall * 1000;
    state.counters["windows"] = double(last.managed);
}
BENCHMARK(BM_Discovery)->Args({1, 1})->Args({50, 1})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One application on its own: its discovery is the serial cost per application.
void BM_OneApplication(benchmark::State& state) {
    const double latency = double(state.range(0)) / 1000;
    for (auto _ : state) state.SetIterationTime(discover(1, latency, false).completion * kApps);
}
BENCHMARK(BM_OneApplication)->Arg(1)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& reporter) {
        for (const char* ms : {"1", "50"}) {
            std::string label = std::string(ms) + " ms latency";
            reporter.ratio("discoverAll, 100 apps + 1 hung / serial sum (" + label + ")",
                           "BM_Discovery/" + std::string(ms) + "/1/iterations:1/manual_time",
                           "BM_OneApplication/" + std::string(ms) + "/iterations:1/manual_time");
        }
    });
}
