/*
 * Each report is clamped and stored per source, and the larger of the two becomes the published
 * level. Watchers run synchronously inside the reporting call, in one process-wide state that has
 * no lock.
 */
#include "Vorn/theme/VoiceLevel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vorn::VoiceLevel {

namespace {

struct State {
    double level = 0;
    double bySource[2] = {0, 0};
    std::vector<std::pair<const void*, std::function<void(double)>>> sinks;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void set(double value, Source source) {
    auto& s = state();
    // NaN is tested first because its comparisons are false: it would pass both clamps and be
    // stored.
    double v = std::isnan(value) ? 1 : std::min(value, 1.0);
    if (v < 0) v = 0;
    s.bySource[static_cast<int>(source)] = v;
    double top = std::max(s.bySource[0], s.bySource[1]);
    // With mic at 0.6, an output rising from 0.2 to 0.5 leaves the maximum at 0.6, so nobody is
    // told.
    if (top == s.level) return;
    s.level = top;
    // A sink may watch or unwatch while it is told: the round goes to the sinks present at its start.
    auto sinks = s.sinks;
    for (auto& [owner, sink] : sinks)
        if (sink) sink(top);
}

void watch(const void* owner, std::function<void(double)> sink) {
    unwatch(owner);
    state().sinks.emplace_back(owner, std::move(sink));
}

void unwatch(const void* owner) {
    auto& sinks = state().sinks;
    sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [owner](const auto& e) { return e.first == owner; }), sinks.end());
}

double level() { return state().level; }
double level(Source source) { return state().bySource[static_cast<int>(source)]; }

void resetForTesting() { state() = State{}; }

}  // namespace vorn::VoiceLevel
