// The find panel and the action ring, printed as ratios from one run:
// - gathering find candidates from 20 browser windows of 40 tabs each when every Accessibility
//   message takes 1 ms or 20 ms (the desk's simulated latency, on a manual clock), as the simulated
//   time spent against one latency per tab (20 × 40 × latency);
// - ranking 1,000 candidates for one keystroke against folding their texts once;
// - one ring render to an 880 × 880 PNG, and one rebuild with a selection repaint, as fractions of
//   a 16.7 ms frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/ring/RingNav.h"
#include "Vorn/ring/RingView.h"
#include "Vorn/windows/AXActor.h"
#include "VornCore/layout/WindowSearch.h"
#include "VornCore/text/TextFolding.h"
#include "bench/BenchDesk.h"
#include "bench/DeskStage.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

using Stage = bench::DeskStage;
// All benchmarks here share this stage. Its loop also serves as the clock: BM_FindCandidates reads
// the simulated time from loop.now().
Stage& stage() {
    static Stage s("find");
    return s;
}

// 20 browser windows of 40 tabs each, managed without discovery, the browser answering every
// message after `latency` seconds.
struct Browsers : bench::BenchDesk {
    // The constructor builds from these numbers and BM_FindCandidates divides by them, so the
    // ratio stays right when they change.
    static constexpr int windows = 20, tabs = 40;

    // All windows belong to one process, so every message goes to the same slow application. The
    // latency has to be set before launch, which receives the finished description.
    explicit Browsers(double latency) {
        Stage& s = stage();
        DeskDisplay display;
        display.id = 1;
        display.frame = CGRect(0, 0, 1920, 1080);
        display.uuid = "BENCH-FIND";
        installDesk(s.loop, {display});
        DeskApplication app;
        app.name = "Chrome";
        app.bundle = "com.google.Chrome";
        app.latency = latency;
        pid_t pid = desk->launch(app);
        makeManager(s.loop);
        for (int w = 0; w < windows; ++w) {
            DeskWindow window;
            window.pid = pid;
            window.bounds = CGRect(100, 100, 800, 600);
            window.title = "window " + std::to_string(w);
            // The tree is built from the inside out, because each parent takes a copy of its
            // children: tabs added to the group after it was put in the toolbar would be missing
            // from the window. The tabs end up two levels below the window's direct children, so a
            // reader has to descend to reach them.
            DeskNode group;
            group.role = "AXTabGroup";
            for (int t = 0; t < tabs; ++t) {
                DeskNode tab;
                tab.role = "AXRadioButton";
                tab.title = "tab " + std::to_string(t) + " of window " + std::to_string(w);
                group.children.push_back(tab);
            }
            DeskNode toolbar;
            toolbar.role = "AXGroup";
            toolbar.children = {group};
            window.children = {toolbar};
            uint32_t id = desk->openWindow(window).value_or(0);
            // The manager learns of the window only through this entry. It shares its id with the
            // desk's window and the element, so questions about the element reach the tabs built
            // above.
            Managed m;
            m.id = id;
            m.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, id);
            m.pid = pid;
            m.appName = "Chrome";
            m.bundleID = "com.google.Chrome";
            m.display = wm->displays.begin()->first;
            wm->windows[id] = m;
        }
    }
    ~Browsers() { tearDown(10); }
};

// The key is the latency in milliseconds as text, "1" or "20". Filled by BM_FindCandidates and
// printed by main after the runs.
std::map<std::string, double> simulated;  // seconds of desk time per call, by benchmark

void BM_FindCandidates(benchmark::State& state) {
    double latency = double(state.range(0)) / 1000;
    Browsers browsers(latency);
    double spent = 0;
    size_t found = 0;
    for (auto _ : state) {
        // Time is taken from the stage's loop and not from the benchmark's timer, since the
        // simulated latency passes on the manual clock. The library's own time column therefore
        // does not show the waiting.
        double before = stage().loop.now();
        auto candidates = browsers.wm->navigation->findCandidates();
        spent += stage().loop.now() - before;
        found = candidates.size();
        benchmark::DoNotOptimize(candidates);
    }
    double perCall = spent / double(state.iterations());
    state.counters["desk_s"] = perCall;
    state.counters["candidates"] = double(found);
    // Stored as a plain ratio, with the latency divided out. At 20 ms one latency per tab comes to
    // 800 × 0.020 = 16 s, so a call that took 1.6 s of desk time would be stored as 0.1.
    simulated[std::to_string(state.range(0))] = perCall / (Browsers::windows * Browsers::tabs * latency);
}
// The count is fixed at three, so the library does not choose one from real elapsed time; desk_s
// is the mean of the three calls.
BENCHMARK(BM_FindCandidates)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<WindowSearch::Candidate> thousand() {
    std::vector<WindowSearch::Candidate> out;
    const char* apps[] = {"Safari", "Terminal", "Xcode", "Mail", "Notes", "Café Crème", "iTerm2"};
    // The list is the same on every run. The remainders 7, 9 and 12 mix the fields, and the
    // accented names and titles give the folding more than ASCII to handle. The last field is set
    // only when i divides by 3: 15 gives 3, while 16 gives none.
    for (int i = 0; i < 1000; ++i)
        out.push_back({WindowID(1000 + i), apps[i % 7], "Document " + std::to_string(i) + " — Übersicht", 1 + i % 9, i,
                       i % 3 ? std::nullopt : std::optional<int>(i % 12)});
    return out;
}

void BM_RankKeystroke(benchmark::State& state) {
    auto candidates = thousand();
    for (auto _ : state) benchmark::DoNotOptimize(WindowSearch::rank("doc 4", candidates));
}
BENCHMARK(BM_RankKeystroke);

// The yardstick for ranking: three folds per candidate, 3,000 in an iteration, with the joining of
// application and title included. A ratio near 1 means that a keystroke costs about as much as
// folding all the texts once.
void BM_FoldOnce(benchmark::State& state) {
    auto candidates = thousand();
    for (auto _ : state)
        for (const auto& c : candidates) {
            benchmark::DoNotOptimize(UnicodeText::folded(c.app));
            benchmark::DoNotOptimize(UnicodeText::folded(c.title));
            benchmark::DoNotOptimize(UnicodeText::folded(c.app + " " + c.title));
        }
}
BENCHMARK(BM_FoldOnce);

struct RingStage : bench::BenchDesk {
    RingStage() {
        DeskDisplay display;
        display.id = 1;
        display.frame = CGRect(0, 0, 1920, 1080);
        installDesk(stage().loop, {display});
        makeManager(stage().loop);
        // The ring asks this callback for its settings and gets a default VornConfig, so the
        // figures belong to the default ring.
        wm->navigation->ring().config = [] {
            VornConfig c;
            return c;
        };
    }
    // No application runs here, so no actor's queue is waited for.
    ~RingStage() { tearDown(0); }
};

// Every iteration writes to the same path, so the figure covers the PNG file as well as the
// drawing.
void BM_RingRender(benchmark::State& state) {
    RingStage ring;
    std::string path = stage().home + "/ring.png";
    for (auto _ : state) benchmark::DoNotOptimize(ring.wm->navigation->ring().render(std::nullopt, 2, std::nullopt, std::nullopt, path));
}
BENCHMARK(BM_RingRender)->Unit(benchmark::kMillisecond);

void BM_RingRebuildAndPaint(benchmark::State& state) {
    // Not used by name below, but it must live as long as the loop: it keeps a desk and a manager
    // in place while the separately made view is rebuilt.
    RingStage ring;
    auto view = std::make_shared<RingView>();
    for (int i = 0; i < 8; ++i) {
        RingSlice slice;
        slice.label = "SLICE " + std::to_string(i);
        slice.symbol = "arrow.up";
        view->slices.push_back(slice);
    }
    int selected = 0;
    for (auto _ : state) {
        view->rebuild();
        // The selection moves on one slice each time, from 7 back to 0, so every repaint has a
        // change to show. The 8 must not exceed the number of slices made above.
        view->selected = selected++ % 8;
        view->paintSelection();
    }
}
BENCHMARK(BM_RingRebuildAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        // Empty when a filter leaves BM_FindCandidates out, and then nothing is printed for it.
        for (const auto& [ms, ratio] : simulated)
            std::printf("%-52s %8.2f×\n", ("find candidates at " + ms + " ms, desk time / (800 tabs × latency)").c_str(),
                        ratio);
        r.ratio("rank one keystroke / fold the texts once", "BM_RankKeystroke", "BM_FoldOnce");
        // Compares one benchmark with a fixed frame instead of another benchmark. Times are taken
        // as nanoseconds, so the frame is 16.7e6 and a render of 8.35 ms prints 0.50×. A name that
        // was not run is skipped.
        auto frame = [&](const char* label, const std::string& name) {
            auto it = r.ns.find(name);
            if (it != r.ns.end()) std::printf("%-52s %8.2f×\n", label, it->second / 16.7e6);
        };
        // These two benchmarks take no argument, so their names carry no suffix after a slash.
        frame("ring render / 16.7 ms frame", "BM_RingRender");
        frame("ring rebuild + paintSelection / 16.7 ms frame", "BM_RingRebuildAndPaint");
    });
}
