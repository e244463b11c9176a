// Cost of the console chrome, printed as ratios from one run: a window-list repaint with 15 rows on
// each of 3 consoles against creating the same number of plain layers; a re-theme against the first
// build; and a console window's picture against the picture of an empty window of the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Layer.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Platform/ui/WindowServerLink.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/FlippedView.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// Shared by all the benchmarks here: one main loop, one window server, and one screen and
// geometry, so that each console is built to the same size. The manual clock is not advanced in
// this bench, so the loop's time stands still while things are measured. The clock comes before
// the loop because the loop is built from it.
struct Stage {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    NSScreen screen{CGRect(0, 0, 1512, 982), CGRect(0, 52, 1512, 905), {}, "Built-in", 2};
    ConsoleWindow::Geometry g{0, 25, 1512, 930};
    Stage() {
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
    }
};
// Made at the first call and kept until exit, which keeps the main-loop pointer valid from one
// benchmark to the next.
Stage& stage() {
    static Stage s;
    return s;
}

// Ids count up from 100 and only the first row is focused, so a list has exactly one focused
// window, or none when `n` is 0.
std::vector<ConsoleWindow::WindowItem> rows(int n) {
    std::vector<ConsoleWindow::WindowItem> out;
    for (int i = 0; i < n; ++i) {
        ConsoleWindow::WindowItem item;
        item.id = uint32_t(100 + i);
        item.name = "Window " + std::to_string(i);
        item.accent = Color::rgb(0.2, 0.5, 0.9);
        item.focused = i == 0;
        out.push_back(item);
    }
    return out;
}

// Includes the layer it is given, which cancels out where two counts are subtracted.
size_t countLayers(const Layer& l) {
    size_t n = 1;
    for (const auto& s : l.sublayers()) n += countLayers(*s);
    return n;
}

// The consoles and the list are made before the timing. Each iteration hands the same 15 rows to
// all three, so it measures setting a list again, not showing it for the first time.
void BM_SetWindows(benchmark::State& state) {
    Stage& s = stage();
    std::vector<std::unique_ptr<ConsoleWindow>> consoles;
    for (int i = 0; i < 3; ++i) consoles.push_back(std::make_unique<ConsoleWindow>(s.screen, CGPoint{0, 0}, s.g));
    auto items = rows(15);
    for (auto _ : state)
        for (auto& c : consoles) c->setWindows(items);
}
BENCHMARK(BM_SetWindows);

// As many plain layers as the three repaints put on their canvases, made and dropped.
void BM_PlainLayers(benchmark::State& state) {
    Stage& s = stage();
    ConsoleWindow probe(s.screen, CGPoint{0, 0}, s.g);
    // Counting before and after leaves only what the rows add. If a canvas went from 40 layers to
    // 100, that would be 60 per console and 180 for the three.
    size_t before = countLayers(probe.canvasLayer());
    probe.setWindows(rows(15));
    size_t perConsole = countLayers(probe.canvasLayer()) - before;
    for (auto _ : state) {
        auto parent = Layer::make();
        for (size_t i = 0; i < 3 * perConsole; ++i) parent->addSublayer(Layer::make());
        benchmark::DoNotOptimize(parent);
    }
    state.counters["layers"] = double(3 * perConsole);
}
BENCHMARK(BM_PlainLayers);

// The console is local to the iteration, so the figure includes destroying it as well as building
// it.
void BM_FirstBuild(benchmark::State& state) {
    Stage& s = stage();
    for (auto _ : state) {
        ConsoleWindow c(s.screen, CGPoint{0, 0}, s.g);
        benchmark::DoNotOptimize(&c);
    }
}
BENCHMARK(BM_FirstBuild);

// Rows and workspaces are set before the timing, so there is content on the console when the theme
// is applied again.
void BM_Retheme(benchmark::State& state) {
    Stage& s = stage();
    ConsoleWindow c(s.screen, CGPoint{0, 0}, s.g);
    c.setWindows(rows(5));
    c.setWorkspaces(0, {0, 2});
    for (auto _ : state) c.retheme();
}
BENCHMARK(BM_Retheme);

// Drawn at scale 2, so the 1512 × 982 screen comes out as 3024 × 1964 pixels; the empty window
// uses the same size and scale.
void BM_PictureWithConsole(benchmark::State& state) {
    Stage& s = stage();
    ConsoleWindow c(s.screen, CGPoint{0, 0}, s.g);
    c.setWindows(rows(5));
    c.setWorkspaces(0, {0, 2});
    for (auto _ : state) benchmark::DoNotOptimize(c.render(2));
}
BENCHMARK(BM_PictureWithConsole)->Unit(benchmark::kMillisecond);

// `stage()` is called only for its effects: the window needs the main loop and the window server
// in place.
void BM_PictureEmpty(benchmark::State& state) {
    stage();
    Window w(CGRect(0, 0, 1512, 982), WindowStyle::borderless);
    // Not opaque and with a clear background, so the baseline holds the cost of producing a
    // picture of this size with nothing painted in it.
    w.isOpaque = false;
    w.backgroundColor = Color::clear();
    w.setContentView(View::make<FlippedView>(CGRect(0, 0, 1512, 982)));
    for (auto _ : state) benchmark::DoNotOptimize(w.render(2));
}
BENCHMARK(BM_PictureEmpty)->Unit(benchmark::kMillisecond);

}  // namespace

// Each ratio pairs two results from the same run by their registered names. `BM_PlainLayers`
// derives its count from 15 rows on 3 consoles, so its numbers have to change along with those in
// `BM_SetWindows`.
int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("setWindows 15 rows × 3 consoles / plain layers", "BM_SetWindows", "BM_PlainLayers");
        r.ratio("retheme / first build", "BM_Retheme", "BM_FirstBuild");
        r.ratio("console picture / empty picture (1512 × 982 @2×)", "BM_PictureWithConsole", "BM_PictureEmpty");
    });
}
