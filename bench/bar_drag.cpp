// Cost of dragging a resize bar: 1,000 drag steps through the window manager (each step moves the
// split, with the leaf minimums fed on a dwindle tree; the coalesced passes run at most every
// 0.033 s as the steps arrive 5 ms apart) against the layout engine's bare resize plus arrange of
// the same tree at every step, for 2, 10 and 50 windows. Printed as ratios from one run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "VornCore/windows/HandleBar.h"
#include "bench/BenchDesk.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

constexpr int kSteps = 1000;

struct Stage {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    Stage() {
        char dir[] = "/tmp/vorn-bench-drag-XXXXXX";
        if (::mkdtemp(dir)) ::setenv("HOME", dir, 1);
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
    }
};
Stage& stage() {
    static Stage s;
    return s;
}

// One 2560 × 1440 display whose first workspace holds `count` managed windows in a dwindle tree;
// the animator's writes go nowhere, so the figures are the desk's own work.
struct Scene : bench::BenchDesk {
    DisplayState* display = nullptr;
    HandleBar bar;

    explicit Scene(int count) {
        Stage& s = stage();
        DeskDisplay d;
        d.id = 1;
        d.frame = CGRect(0, 0, 2560, 1440);
        d.uuid = "BENCH-DRAG";
        installDesk(s.loop, {d});
        makeManager(s.loop);
        wm->animator->write = [](WindowID, const AXUIElementRef&, std::optional<CGPoint>, std::optional<CGSize>) {};
        wm->animator->onSettled = nullptr;
        display = wm->displays.begin()->second.get();
        WorkspaceState& space = display->currentSpace();
        space.layoutKind = LayoutKind::dwindle;
        for (int i = 0; i < count; ++i) {
            WindowID id = WindowID(100 + i);
            Managed m;
            m.id = id;
            m.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, 4242, id);
            m.pid = 4242;
            m.appName = "Bench";
            m.display = display->key;
            wm->windows[id] = m;
            space.tree.insert(id);
        }
        wm->applyLayout(*display, false, false);
        s.loop.drain();
        auto bars = HandleBar::fromArrangement(*display->lastArrangement, Theme::gapsInner, display->key);
        if (!bars.empty()) bar = bars.front();
    }
    ~Scene() { tearDown(10); }
};

void BM_DragSteps(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    Stage& s = stage();
    for (auto _ : state)
        for (int step = 0; step < kSteps; ++step) {
            scene.wm->drags->dragResize(scene.bar, (step / 50) % 2 ? -1.0 : 1.0);
            s.loop.advance(0.005);
        }
}

void BM_BareResizeArrange(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    DwindleTree& tree = scene.display->currentSpace().tree;
    const Rect area = scene.display->tilingArea();
    const Gaps gaps{Theme::gapsInner, Theme::gapsOuter};
    for (auto _ : state)
        for (int step = 0; step < kSteps; ++step) {
            tree.resize(scene.bar.tag, (step / 50) % 2 ? -1.0 : 1.0);
            benchmark::DoNotOptimize(tree.arrange(area, gaps));
        }
}

BENCHMARK(BM_DragSteps)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareResizeArrange)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        for (int n : {2, 10, 50})
            r.ratio("1,000 bar-drag steps / bare resize + arrange (" + std::to_string(n) + " windows)",
                    "BM_DragSteps/" + std::to_string(n), "BM_BareResizeArrange/" + std::to_string(n));
    });
}
