// Cost of the layout engine's hot paths: a layout pass for 1 … 200 windows, one drag step (resize
// then lay out again), and the insertion slots of a 100-leaf tree. The target is a layout pass for
// 50 windows well under 1 ms.
#include <benchmark/benchmark.h>

#include "VornCore/layout/DwindleTree.h"
#include "VornCore/layout/MasterCenterLayout.h"

namespace {

using namespace vorn;

const Rect kArea{0, 0, 3440, 1440};
const Gaps kGaps{8, 16};

std::vector<WindowID> windows(std::int64_t n) {
    std::vector<WindowID> ids;
    for (std::int64_t i = 1; i <= n; ++i) ids.push_back(static_cast<WindowID>(i));
    return ids;
}

DwindleTree treeOf(std::int64_t n) {
    DwindleTree t;
    for (WindowID id : windows(n)) t.insert(id);
    return t;
}

void BM_DwindleArrange(benchmark::State& state) {
    DwindleTree t = treeOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(t.arrange(kArea, kGaps));
}
BENCHMARK(BM_DwindleArrange)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Arg(100)->Arg(200);

void BM_MasterCenterArrange(benchmark::State& state) {
    MasterCenterLayout m(0.55);
    const std::vector<WindowID> order = windows(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(m.arrange(order, kArea, kGaps));
}
BENCHMARK(BM_MasterCenterArrange)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Arg(100)->Arg(200);

// One drag step as the window manager runs it: learned minimums in, move the root split, lay out.
void BM_DwindleDragStep(benchmark::State& state) {
    DwindleTree t = treeOf(state.range(0));
    for (WindowID id : t.ids()) t.leafMinimums[id] = {200, 150};
    t.arrange(kArea, kGaps);
    double step = 3;
    for (auto _ : state) {
        t.resize(1, step);
        step = -step;
        benchmark::DoNotOptimize(t.arrange(kArea, kGaps));
    }
}
BENCHMARK(BM_DwindleDragStep)->Arg(2)->Arg(10)->Arg(50)->Arg(200);

void BM_MasterCenterDragStep(benchmark::State& state) {
    MasterCenterLayout m(0.55);
    const std::vector<WindowID> order = windows(state.range(0));
    m.arrange(order, kArea, kGaps);
    double step = 3;
    for (auto _ : state) {
        m.resize(151, step);  // the first line of the right stack
        step = -step;
        benchmark::DoNotOptimize(m.arrange(order, kArea, kGaps));
    }
}
BENCHMARK(BM_MasterCenterDragStep)->Arg(3)->Arg(10)->Arg(50)->Arg(200);

void BM_SlotsIfInserted(benchmark::State& state) {
    DwindleTree t = treeOf(state.range(0));
    t.arrange(kArea, kGaps);
    for (auto _ : state) benchmark::DoNotOptimize(t.slotsIfInserted(100000, kArea, kGaps));
}
BENCHMARK(BM_SlotsIfInserted)->Arg(10)->Arg(50)->Arg(100);

}  // namespace
