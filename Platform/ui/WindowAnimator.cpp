/*
 * Moves a window's frame and alpha from their present values to the given targets on a repeating
 * main-loop timer. One table, keyed by window address, holds the run in progress for each window.
 * Starting a run cancels the one it finds there, and a step acts only while the table still holds
 * its own run.
 */
#include "Platform/ui/WindowAnimator.h"

#include <algorithm>
#include <map>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/Window.h"

namespace vorn::WindowAnimator {

namespace {

struct Run {
    std::weak_ptr<Window> window;
    uint64_t timer = 0;
    // Lets a step tell its own entry from that of a later run, which has the same key.
    uint64_t generation = 0;
};

std::map<const Window*, Run>& runs() {
    static std::map<const Window*, Run> value;
    return value;
}

uint64_t nextGeneration = 0;

}  // namespace

bool animating(const Window& window) { return runs().count(&window) > 0; }

void animate(const std::shared_ptr<Window>& window, std::optional<CGRect> frame, std::optional<double> alpha,
             double duration, std::function<void()> completion) {
    if (!window) return;
    RunLoop& loop = RunLoop::main();
    const Window* key = window.get();
    if (auto old = runs().find(key); old != runs().end()) {
        loop.cancel(old->second.timer);
        runs().erase(old);
    }
    const CGRect fromFrame = window->frame();
    const double fromAlpha = window->alphaValue();
    const double start = loop.now();
    const uint64_t generation = ++nextGeneration;
    std::weak_ptr<Window> weak = window;
    auto step = [weak, key, frame, alpha, fromFrame, fromAlpha, start, duration, generation,
                 completion = std::move(completion)]() {
        auto w = weak.lock();
        auto found = runs().find(key);
        if (found == runs().end() || found->second.generation != generation) return;
        // The address is only a key here; the window is gone, but its entry and timer still have
        // to go.
        if (!w) {
            RunLoop::main().cancel(found->second.timer);
            runs().erase(found);
            return;
        }
        // A duration of zero or less gives 1, so the first step lands on the targets and ends the
        // run.
        const double t = duration > 0 ? std::clamp((RunLoop::main().now() - start) / duration, 0.0, 1.0) : 1.0;
        // Half the time, t = 0.5, gives 1 - 0.25 = 0.75 of the way.
        const double eased = 1 - (1 - t) * (1 - t);  // ease-out
        auto mix = [eased](double a, double b) { return a + (b - a) * eased; };
        if (frame)
            w->setFrame(CGRect(mix(fromFrame.minX(), frame->minX()), mix(fromFrame.minY(), frame->minY()),
                               mix(fromFrame.width(), frame->width()), mix(fromFrame.height(), frame->height())));
        if (alpha) w->setAlphaValue(mix(fromAlpha, *alpha));
        if (t >= 1) {
            RunLoop::main().cancel(found->second.timer);
            // Erased before the completion runs, so that the completion can start a new run of the
            // same window.
            runs().erase(found);
            if (completion) completion();
        }
    };
    Run run;
    run.window = window;
    run.generation = generation;
    runs()[key] = run;
    runs()[key].timer = loop.every(1.0 / 60, step);
}

}  // namespace vorn::WindowAnimator
