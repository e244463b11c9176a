// The desk's reports and arrange through the command table, printed as ratios from one run:
// - `windows` and `arrange` (an empty plan: snapshot, layout pass, export) on 20, 100 and 400
//   windows of ten applications, each answering Accessibility after 0 or 2 ms of desk time, against
//   `status` on the same desk;
// - `windows` with one of the ten applications hung (every message waits out its time-out), as the
//   desk time it took against one time-out: a hung application costs one time-out per report.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/control/CommandTable.h"
#include "Vorn/control/ControlSocket.h"
#include "Vorn/control/WindowManagerControl.h"
#include "Vorn/windows/AXActor.h"
#include "bench/BenchDesk.h"
#include "bench/DeskStage.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

using Stage = bench::DeskStage;
Stage& stage() {
    static Stage s("verbs");
    return s;
}

// `count` windows of ten applications, managed without discovery and tiled on workspace 1; the
// applications answer after `latency` seconds, the first one never when `hung`.
struct Desktop : bench::BenchDesk {
    std::shared_ptr<ControlSocket> controlSocket;
    std::shared_ptr<WindowManagerControl> control;

    Desktop(int count, double latency, bool hung) {
        Stage& s = stage();
        DeskDisplay display;
        display.id = 1;
        display.frame = CGRect(0, 0, 1920, 1080);
        display.uuid = "BENCH-VERBS";
        installDesk(s.loop, {display});
        makeManager(s.loop);
        controlSocket = ControlSocket::start(wm, wm->userActions, s.home + "/c.sock", s.home + "/layout.json");
        DisplayState& shown = *wm->displays.begin()->second;
        std::vector<pid_t> pids;
        for (int a = 0; a < 10; ++a) {
            DeskApplication app;
            app.name = "App" + std::to_string(a);
            app.bundle = "com.example.app" + std::to_string(a);
            app.latency = hung && a == 0 ? 3600 : latency;
            pids.push_back(desk->launch(app));
        }
        for (int i = 0; i < count; ++i) {
            DeskWindow window;
            window.pid = pids[size_t(i % 10)];
            window.bounds = CGRect(100 + i % 50, 100, 800, 600);
            window.title = "window " + std::to_string(i);
            uint32_t id = desk->openWindow(window).value_or(0);
            Managed m;
            m.id = id;
            m.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, window.pid, id);
            m.pid = window.pid;
            m.appName = "App" + std::to_string(i % 10);
            m.bundleID = "com.example.app" + std::to_string(i % 10);
            m.display = shown.key;
            wm->windows[id] = m;
            shown.currentSpace().tree.insert(id, std::nullopt);
        }
        control = controlSocket->control;
    }
    ~Desktop() {
        control.reset();
        controlSocket.reset();
        tearDown(10);
    }
    CommandResult run(const std::string& verb, const std::vector<std::string>& words = {}) {
        return CommandTable::dispatch(verb, words, *control);
    }
};

std::map<std::string, double> deskSeconds;  // desk time per call, by benchmark

void verb(benchmark::State& state, const std::string& name, const std::vector<std::string>& words, bool hung = false) {
    const std::string label = name + (hung ? " hung" : "") + "/" + std::to_string(state.range(0)) + "/" +
                              std::to_string(state.range(1));
    const int count = int(state.range(0));
    const double latency = double(state.range(1)) / 1000;
    Desktop desktop(count, latency, hung);
    double spent = 0;
    for (auto _ : state) {
        double before = stage().loop.now();
        auto reply = desktop.run(name, words);
        spent += stage().loop.now() - before;
        benchmark::DoNotOptimize(reply);
    }
    state.counters["desk_s"] = spent / double(state.iterations());
    deskSeconds[label] = spent / double(state.iterations());
}

void BM_Status(benchmark::State& state) { verb(state, "status", {}); }
void BM_Windows(benchmark::State& state) { verb(state, "windows", {}); }
void BM_Arrange(benchmark::State& state) { verb(state, "arrange", {}); }
void BM_WindowsHung(benchmark::State& state) { verb(state, "windows", {}, true); }

BENCHMARK(BM_Status)->Args({20, 0})->Args({100, 0})->Args({400, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Windows)
    ->Args({20, 0})->Args({100, 0})->Args({400, 0})
    ->Args({20, 2})->Args({100, 2})->Args({400, 2})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Arrange)
    ->Args({20, 0})->Args({100, 0})->Args({400, 0})
    ->Args({20, 2})->Args({100, 2})->Args({400, 2})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowsHung)->Args({100, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        for (const char* n : {"20", "100", "400"}) {
            const std::string status = std::string("BM_Status/") + n + "/0";
            r.ratio(std::string("windows ") + n + " / status", std::string("BM_Windows/") + n + "/0", status);
            r.ratio(std::string("windows ") + n + " at 2 ms / status", std::string("BM_Windows/") + n + "/2", status);
            r.ratio(std::string("arrange ") + n + " / status", std::string("BM_Arrange/") + n + "/0", status);
            r.ratio(std::string("arrange ") + n + " at 2 ms / status", std::string("BM_Arrange/") + n + "/2", status);
        }
        for (const auto& [name, seconds] : deskSeconds)
            if (seconds > 0) std::printf("%-52s %8.3f s of desk time per call\n", name.c_str(), seconds);
    });
}
