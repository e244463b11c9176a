// One health pass over desks of 10, 100 and 500 windows (applications of 5 windows each, every
// Accessibility message taking 1 ms or 50 ms of real time) plus one hung application: the main
// thread's time per pass against one read of the window server's list on the same desk, the reads
// the pass queued, and what the hung application has outstanding after 60 passes (at most one read
// per window and one discovery).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/WindowListReaders.h"
#include "bench/BenchDesk.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;
using Seconds = std::chrono::duration<double>;

constexpr int kWindowsPerApp = 5;

struct Stage {
    RunLoop loop;
    Stage() {
        char dir[] = "/tmp/vorn-bench-reconcile-XXXXXX";
        if (::mkdtemp(dir)) ::setenv("HOME", dir, 1);
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
    }
};
Stage& stage() {
    static Stage s;
    return s;
}

struct Desktop : bench::BenchDesk {
    pid_t hung = 0;
};

// A desk of `windows` windows discovered at no latency; then the applications slow down to
// `latency` and one more application hangs.
Desktop build(int windows, double latency) {
    Stage& s = stage();
    Desktop d;
    DeskDisplay display;
    display.id = 1;
    display.frame = CGRect(0, 0, 3840, 2160);
    display.uuid = "BENCH";
    d.installDesk(s.loop, {display});
    std::vector<pid_t> pids;
    for (int a = 0; a * kWindowsPerApp < windows; ++a) {
        DeskApplication app;
        app.name = "App" + std::to_string(a);
        app.bundle = "com.example.app" + std::to_string(a);
        pid_t pid = d.desk->launch(app);
        pids.push_back(pid);
        for (int w = 0; w < kWindowsPerApp && a * kWindowsPerApp + w < windows; ++w) {
            DeskWindow window;
            window.pid = pid;
            window.bounds = CGRect(100 + 7 * w, 100 + 5 * a, 800, 600);
            d.desk->openWindow(window);
        }
    }
    DeskApplication hung;
    hung.name = "Hung";
    hung.bundle = "com.example.hung";
    d.hung = d.desk->launch(hung);
    DeskWindow window;
    window.pid = d.hung;
    window.bounds = CGRect(300, 300, 800, 600);
    d.desk->openWindow(window);
    s.loop.drain();
    d.makeManager(s.loop);
    bool done = false;
    d.wm->discoverAll([&] {
        done = true;
        s.loop.stop();
    });
    if (!done) s.loop.run();
    for (pid_t pid : pids) d.desk->setBehaviour(pid, latency, false);
    d.desk->setBehaviour(d.hung, 0, true);
    return d;
}

void tearDown(Desktop& d) {
    d.desk->setBehaviour(d.hung, 0, false);
    d.tearDown(30);
}

void BM_HealthPass(benchmark::State& state) {
    Desktop d = build(int(state.range(0)), double(state.range(1)) / 1000);
    int reads = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        d.wm->healing->reconcile();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start).count());
        reads = d.wm->healing->lastPassReads;
        stage().loop.drain();
    }
    state.counters["reads"] = reads;
    for (int pass = 0; pass < 60; ++pass) {
        d.wm->healing->reconcile();
        stage().loop.drain();
    }
    int hungReads = 0;
    for (const auto& [id, w] : d.wm->windows)
        if (w.pid == d.hung && d.wm->healing->healReading.count(id)) ++hungReads;
    state.counters["hung_reads_after_60"] = hungReads;
    state.counters["hung_discoveries_after_60"] = double(d.wm->healing->rediscovering.count(d.hung));
    tearDown(d);
}
BENCHMARK(BM_HealthPass)
    ->ArgsProduct({{10, 100, 500}, {1, 50}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);

void BM_LiveWindows(benchmark::State& state) {
    Desktop d = build(int(state.range(0)), 0.001);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(liveWindows());
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start).count());
    }
    tearDown(d);
}
BENCHMARK(BM_LiveWindows)->Arg(10)->Arg(100)->Arg(500)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& reporter) {
        for (const char* n : {"10", "100", "500"})
            for (const char* ms : {"1", "50"})
                reporter.ratio(std::string("pass / liveWindows(), ") + n + " windows, " + ms + " ms",
                               std::string("BM_HealthPass/") + n + "/" + ms + "/iterations:5/manual_time",
                               std::string("BM_LiveWindows/") + n + "/iterations:5/manual_time");
    });
}
