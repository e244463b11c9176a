// Cost of the console's live panels, printed as ratios from one run: the spectrum analysis of one
// 512-sample hop against its real-time budget (10.67 ms at 48 kHz) and against the bare transform;
// one simulated second of ticks (seam spectrum, cassette ridge, data panel) on 3 consoles while
// loud against silent; a deck-plan update that changes nothing against one that changes every value.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Platform/ui/WindowServerLink.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/DeckPlan.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/RealFFT.h"
#include "VornCore/console/SpectrumAnalyser.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// One loop, screen and geometry serve every benchmark here. The manual clock lets `tickSecond`
// play a second of timers without waiting for it, and it comes before the loop, which is built
// from it. `reading` is the shared state through which a benchmark decides what the consoles hear.
struct Stage {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    NSScreen screen{CGRect(0, 0, 1512, 982), CGRect(0, 52, 1512, 905), {}, "Built-in", 2};
    ConsoleWindow::Geometry g{0, 25, 1512, 930};
    ConsoleWindow::SpectrumReading reading;
    Stage() {
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
        // A static hook, so it serves every console made later. It returns a copy of the reading
        // as it stands at that call, and its `this` stays valid because the only `Stage` lives
        // until exit.
        ConsoleWindow::readSpectrum = [this] { return reading; };
    }
};
Stage& stage() {
    static Stage s;
    return s;
}

// A 440 Hz tone at 48 kHz and 0.3 amplitude. A cycle takes about 109 samples, so a 512-sample hop
// holds about 4.7 of them.
std::vector<float> sine(size_t n) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = float(0.3 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 48000));
    return out;
}

void BM_AnalyserHop(benchmark::State& state) {
    SpectrumAnalyser a;
    auto samples = sine(512);
    // One hop goes in before the timing, so the first measured one does not meet a newly made
    // analyser.
    a.bands(samples.data(), samples.size());
    for (auto _ : state) benchmark::DoNotOptimize(a.bands(samples.data(), samples.size()));
}
BENCHMARK(BM_AnalyserHop);

// The transform without the analyser around it: 1024 real samples in, 512 real and 512 imaginary
// values out. The buffers are made outside the loop, so no allocation of theirs is timed.
void BM_BareFFT(benchmark::State& state) {
    RealFFT fft;
    auto frame = sine(1024);
    std::vector<float> re(512), im(512);
    for (auto _ : state) {
        fft.forward(frame.data(), re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(BM_BareFFT);


// One simulated second (20 spectrum and ridge ticks, one data beat) on three standard consoles and
// three cassette consoles.
void tickSecond(benchmark::State& state, bool loud) {
    Stage& s = stage();
    // Both fields are set on every run, so a silent run does not inherit the levels of a loud one.
    s.reading.hearing = loud;
    s.reading.bands.assign(16, loud ? 0.8f : 0.0f);
    std::vector<std::unique_ptr<ConsoleWindow>> consoles;
    for (int i = 0; i < 3; ++i) {
        consoles.push_back(std::make_unique<ConsoleWindow>(s.screen, CGPoint{0, 0}, s.g));
        consoles.back()->setWindows({});
    }
    // A global switch, on only while the last three consoles are built. It is turned back before
    // the timed loop, so that consoles made by later benchmarks are standard ones.
    Theme::cassette = true;
    for (int i = 0; i < 3; ++i) {
        consoles.push_back(std::make_unique<ConsoleWindow>(s.screen, CGPoint{0, 0}, s.g));
        consoles.back()->setWindows({});
    }
    Theme::cassette = false;
    // Picks the loud level, which runs from 0.5 to about 0.84 in seven steps and then repeats. It
    // is set once per iteration, before the clock moves.
    int step = 0;
    for (auto _ : state) {
        // Loud frames differ from tick to tick, as music does.
        if (loud) s.reading.bands.assign(16, 0.5f + 0.4f * float(step++ % 7) / 7);
        // Moves the simulated clock on by a second and runs the timers that fall due in it, so the
        // measured time is that of the ticks alone.
        s.loop.advance(1.0);
    }
}
void BM_TicksLoud(benchmark::State& state) { tickSecond(state, true); }
void BM_TicksSilent(benchmark::State& state) { tickSecond(state, false); }
BENCHMARK(BM_TicksLoud)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TicksSilent)->Unit(benchmark::kMicrosecond);

DeckPlan::Machine machine() {
    DeckPlan::Machine m;
    m.name = "bench";
    m.model = "PC";
    m.chip = "CPU";
    m.cores = 16;
    m.bootTime = 0;
    return m;
}

// The wall clock is pinned to 5000, since a moving one could change what is shown between updates
// that should be equal.
void BM_DeckPlanUnchanged(benchmark::State& state) {
    stage();
    DeckPlan plan(machine());
    plan.wallNow = [] { return int64_t(5000); };
    plan.layout(CGRect(52, 30, 1400, 880));
    DeckPlan::Live live;
    live.cores.assign(16, 0.3);
    live.memTotal = 1e10;
    // Puts the values in once before the timing, so every timed update repeats what the plan
    // already has.
    plan.update(live);
    for (auto _ : state) plan.update(live);
}
BENCHMARK(BM_DeckPlanUnchanged);

void BM_DeckPlanChanged(benchmark::State& state) {
    stage();
    DeckPlan plan(machine());
    int64_t t = 5000;
    // Captures `t` by reference, so the plan reads the hour added in each iteration.
    plan.wallNow = [&t] { return t; };
    plan.layout(CGRect(52, 30, 1400, 880));
    // Two readings that differ in every field set here except the memory and disk totals; the used
    // and free amounts against those totals do change.
    DeckPlan::Live a, b;
    a.cores.assign(16, 0.3);
    b.cores.assign(16, 0.7);
    a.cpu = 0.1, b.cpu = 0.9;
    a.memUsed = 1e9, b.memUsed = 5e9;
    a.memTotal = b.memTotal = 1e10;
    a.ssdTotal = b.ssdTotal = 1e11;
    a.ssdFree = 1e10, b.ssdFree = 5e10;
    a.tempC = 40, b.tempC = 60;
    a.fanRPM = 1000, b.fanRPM = 2000;
    a.sensors = 1, b.sensors = 2;
    a.netRx = 1000, b.netRx = 5e6;
    a.workspace = 1, b.workspace = 2;
    // Flipped before it is tested, so the first update takes `a`, the second `b`, and no two in a
    // row are the same.
    bool flip = false;
    for (auto _ : state) {
        t += 3600;
        plan.update((flip = !flip) ? a : b);
    }
}
BENCHMARK(BM_DeckPlanChanged);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        // The budget is a fixed time, so this result is read directly: 512 samples at 48,000 a
        // second last 10.67 ms, or 10.67e6 ns. A hop of 10,670 ns prints 0.0010, and anything
        // below 1 keeps up with live sound. Nothing is printed when the command line filters this
        // benchmark out.
        auto hop = r.ns.find("BM_AnalyserHop");
        if (hop != r.ns.end())
            std::printf("%-52s %8.4f\n", "Analyser.bands per 512-sample hop / 10.67 ms budget", hop->second / 10.67e6);
        r.ratio("Analyser.bands per hop / bare 1024-point FFT", "BM_AnalyserHop", "BM_BareFFT");
        r.ratio("1 s of ticks × 6 consoles: loud / silent", "BM_TicksLoud", "BM_TicksSilent");
        r.ratio("deck plan update: every value changed / unchanged", "BM_DeckPlanChanged", "BM_DeckPlanUnchanged");
    });
}
