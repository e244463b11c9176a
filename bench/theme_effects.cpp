// Cost of the theme's effects against the plainest work of the same size, printed as ratios from
// one run: the governor's tick over 10,000 layers against a bare visit of the same tree; the rails
// window's render for 50 and 100 windows against the layout engine's arrange of that arrangement;
// the output meter's consume of one 512-frame stereo buffer against a plain sum of squares; and the
// starfield's rebuild and one render at 3000 × 1600.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"
#include "Vorn/theme/OutputMeter.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/StarfieldScanner.h"
#include "VornCore/layout/DwindleTree.h"
#include "VornCore/theme/VoiceMeter.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// A manual-clock main loop and an in-memory window server for the whole run.
struct Stage {
    // Declared before the loop because members are initialised in this order and the loop is built
    // from the clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    Stage() {
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
    }
};
// Lives until the program exits, so the loop pointer handed to setMain stays valid for all
// benchmarks. Those that need a window, a view or the loop call this first.
Stage& stage() {
    static Stage s;
    return s;
}

class FlatView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// A window whose content layer holds 100 groups of 100 looping layers.
std::unique_ptr<Window> loopingWindow() {
    auto w = std::make_unique<Window>(CGRect(0, 0, 800, 600), WindowStyle::borderless);
    w->setContentView(View::make<FlatView>(CGRect(0, 0, 800, 600)));
    auto pulse = BasicAnimation::make("opacity");
    pulse->fromValue = 1.0;
    pulse->toValue = 0.2;
    pulse->duration = 2;
    // An endless repeat keeps the animations from finishing, however long the benchmark runs.
    pulse->repeatCount = INFINITY;
    // Each group is a layer itself and holds 99 more, so 100 × (1 + 99) makes the 10,000 layers,
    // of which 9,900 carry the animation.
    for (int g = 0; g < 100; ++g) {
        auto group = Layer::make();
        for (int i = 0; i < 99; ++i) {
            auto l = Layer::make();
            l->addAnimation(pulse, "pulse");
            group->addSublayer(l);
        }
        w->contentView()->layer()->addSublayer(group);
    }
    w->orderFront();
    return w;
}

// Counts the layer itself and then everything below it. For the looping window that is 1 + 100 +
// 9,900 = 10,001, the content view's own layer included.
int bareVisit(const Layer& l) {
    int n = 1;
    for (const auto& s : l.sublayers()) n += bareVisit(*s);
    return n;
}

void BM_GovernorTick(benchmark::State& state) {
    stage();
    auto w = loopingWindow();
    // The governor's state is static and outlives a benchmark, so it is cleared before the start
    // and again after the loop; otherwise it would carry over into whatever runs next.
    PerfStill::resetForTesting();
    PerfStill::start(MotionLevel::low);
    for (auto _ : state) PerfStill::tick();
    PerfStill::resetForTesting();
}
BENCHMARK(BM_GovernorTick);

void BM_BareVisit(benchmark::State& state) {
    stage();
    auto w = loopingWindow();
    for (auto _ : state) benchmark::DoNotOptimize(bareVisit(*w->contentView()->layer()));
}
BENCHMARK(BM_BareVisit);

// Fills the caller's tree with windows 1 to n and arranges them once. The tree is passed in so
// that BM_LayoutArrange can go on arranging it after the call. The area starts at y 25 and is 1415
// high, which ends at 1440, the full height of the screen in BM_RailsRender.
Arrangement arrangementOf(int n, DwindleTree& tree) {
    for (int i = 1; i <= n; ++i) tree.insert(static_cast<WindowID>(i));
    return tree.arrange(Rect{0, 25, 3440, 1415}, Gaps{9, 18});
}

void BM_RailsRender(benchmark::State& state) {
    stage();
    NSScreen screen;
    screen.displayID = 1;
    screen.frame = CGRect(0, 0, 3440, 1440);
    screen.visibleFrame = CGRect(0, 0, 3440, 1415);
    screen.backingScaleFactor = 2;
    screen.localizedName = "Wide";
    RailsWindow rails(screen, CGPoint{0, 0});
    DwindleTree tree;
    // Arranged once before the loop, so the layout's cost stays out of the render's figure. Each
    // iteration draws this same arrangement with the gaps it was made with.
    Arrangement a = arrangementOf(static_cast<int>(state.range(0)), tree);
    for (auto _ : state) rails.render(a, Gaps{9, 18}, {}, true, false);
}
BENCHMARK(BM_RailsRender)->Arg(50)->Arg(100);

void BM_LayoutArrange(benchmark::State& state) {
    DwindleTree tree;
    // Called for the filled tree alone; the returned arrangement is dropped. The loop then repeats
    // the same arrange call, with the same area and gaps, and without the inserts.
    arrangementOf(static_cast<int>(state.range(0)), tree);
    for (auto _ : state) benchmark::DoNotOptimize(tree.arrange(Rect{0, 25, 3440, 1415}, Gaps{9, 18}));
}
BENCHMARK(BM_LayoutArrange)->Arg(50)->Arg(100);

// 512 frames of two channels are 1,024 floats, here a quiet sine that peaks near 0.1. Both the
// meter and the plain sum read this same signal.
std::vector<float> stereoBuffer() {
    std::vector<float> b(512 * 2);
    for (size_t i = 0; i < b.size(); ++i) b[i] = 0.1f * std::sin(0.05f * static_cast<float>(i));
    return b;
}

void BM_MeterConsume(benchmark::State& state) {
    stage();
    OutputMeter::Consumer consumer{stage().loop, stage().clock, {}};
    auto samples = stereoBuffer();
    // Describes the samples without owning them, so the vector must outlive the loop. The size is
    // in bytes: 1,024 floats × 4 = 4,096.
    AudioBuffer buffer{2, static_cast<uint32_t>(samples.size() * 4), samples.data()};
    for (auto _ : state) {
        consumer.consume(AudioBufferList{&buffer, 1});
        // Makes the compiler treat memory as observed here, so that stores made while consuming
        // cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
    // Runs what is queued on the shared loop while the consumer still exists, and leaves nothing
    // of it for the next benchmark.
    stage().loop.drain();
}
BENCHMARK(BM_MeterConsume);

void BM_SumOfSquares(benchmark::State& state) {
    auto samples = stereoBuffer();
    for (auto _ : state) {
        float sum = 0;
        for (float s : samples) sum += s * s;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SumOfSquares);

void BM_StarfieldRebuild(benchmark::State& state) {
    stage();
    auto view = View::make<StarfieldScanner>(CGRect(0, 0, 3000, 1600));
    // Starts at the width the view was made with, so the first iteration already changes it: 3000,
    // then 3000.5, then 3000 again.
    double w = 3000;
    for (auto _ : state) {
        // A size change forces a whole new scene.
        w = w == 3000 ? 3000.5 : 3000;
        view->setFrame(CGRect(0, 0, w, 1600));
        view->rebuildIfNeeded();
    }
}
BENCHMARK(BM_StarfieldRebuild)->Unit(benchmark::kMillisecond);

void BM_StarfieldRender(benchmark::State& state) {
    stage();
    auto view = View::make<StarfieldScanner>(CGRect(0, 0, 3000, 1600));
    // The scene is built before the loop, so the figure is for rendering alone.
    view->rebuildIfNeeded();
    for (auto _ : state)
        benchmark::DoNotOptimize(renderLayerTree(*view->layer(), currentMediaTime() + 2, CGSize{3000, 1600}, 1));
}
// A fixed iteration count becomes part of the benchmark's name, which is why main looks it up with
// "/iterations:5" at the end. Change the count and those strings must follow.
BENCHMARK(BM_StarfieldRender)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.ratio("governor tick / bare visit (10,000 layers)", "BM_GovernorTick", "BM_BareVisit");
        reporter.ratio("rails render / layout arrange (50 windows)", "BM_RailsRender/50", "BM_LayoutArrange/50");
        reporter.ratio("rails render / layout arrange (100 windows)", "BM_RailsRender/100", "BM_LayoutArrange/100");
        reporter.ratio("meter consume / sum of squares (512 frames)", "BM_MeterConsume", "BM_SumOfSquares");
        reporter.ratio("starfield render / rebuild (3000 × 1600)", "BM_StarfieldRender/iterations:5", "BM_StarfieldRebuild");
        // A benchmark left out by a filter has no entry, and its line is then not printed. The
        // times are held in nanoseconds, so 12,500,000 prints as 12.50 ms.
        if (auto r = reporter.ns.find("BM_StarfieldRebuild"); r != reporter.ns.end())
            std::printf("%-52s %8.2f ms\n", "starfield rebuild", r->second / 1e6);
        if (auto r = reporter.ns.find("BM_StarfieldRender/iterations:5"); r != reporter.ns.end())
            std::printf("%-52s %8.2f ms\n", "starfield render", r->second / 1e6);
    });
}
