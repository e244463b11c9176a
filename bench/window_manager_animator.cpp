// Cost of one animator frame with 50 windows in motion, printed as ratios from one run: against the
// bare easing of the same 50 moves (what the animator adds: the copy it walks, the look-ups and the
// write callback), and as a share of one 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/ui/DisplayLink.h"
#include "Vorn/windows/Animator.h"
#include "VornCore/windows/Tween.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// A manual-clock main loop with a desk of one 60 Hz display for the whole run.
struct Stage {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    std::shared_ptr<Desk> desk;
    Stage() {
        RunLoop::setMain(&loop);
        desk = std::make_shared<Desk>(loop);
        Desk::install(desk);
        DeskDisplay main;
        main.frame = CGRect(0, 0, 2560, 1440);
        desk->setDisplays({main});
        loop.drain();
    }
};
Stage& stage() {
    static Stage s;
    return s;
}

// The move of window `i`: across the display, and too long to end while measured.
Animator::Tween move(WindowID i, double start) {
    Animator::Tween t;
    t.id = i;
    t.from = {double(i) * 10, double(i) * 5};
    t.to = Rect{2000 - double(i) * 10, 900 - double(i) * 5, 640, 480};
    t.start = start;
    t.duration = 1e6;  // never settles while measured
    t.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, 100 + pid_t(i % 7), i);
    return t;
}

void BM_AnimatorTick(benchmark::State& state) {
    Stage& s = stage();
    Animator animator;
    double sink = 0;
    animator.write = [&sink](WindowID, const AXUIElementRef&, std::optional<CGPoint> p, std::optional<CGSize>) {
        if (p) sink += p->x;
    };
    const double start = s.clock->now();
    for (int64_t i = 1; i <= state.range(0); ++i) animator.start(move(WindowID(i), start));
    s.clock->set(start + 0.1);
    DisplayLink& link = *animator.link();
    for (auto _ : state) animator.tick(link);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_AnimatorTick)->Arg(50);

// The same 50 steps without the animator: ease each move and sum the positions.
void BM_BareEasing(benchmark::State& state) {
    std::vector<Animator::Tween> moves;
    for (int64_t i = 1; i <= state.range(0); ++i) moves.push_back(move(WindowID(i), 1000));
    double sink = 0;
    for (auto _ : state) {
        for (const auto& t : moves) sink += t.step(1000.1).position.x;
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_BareEasing)->Arg(50);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.ratio("animator tick / bare easing (50 tweens)", "BM_AnimatorTick/50", "BM_BareEasing/50");
        if (auto tick = reporter.ns.find("BM_AnimatorTick/50"); tick != reporter.ns.end())
            std::printf("%-52s %8.5f\n", "animator tick / one 60 Hz frame (50 tweens)", tick->second / (1e9 / 60));
    });
}
