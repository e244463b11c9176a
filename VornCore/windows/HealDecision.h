#pragma once
// What the health pass does with one shown tile, given how its frame fits its slot and what healing
// already tried: leave it, wait, snap it back, or escalate a window that keeps refusing its slot to
// a re-organisation around it and then to a detach. Also when a window that cannot be read is
// given up. Pure: times are passed in.
#include <optional>

#include "VornCore/layout/DeskFit.h"

namespace vorn::HealDecision {

enum class Step {
    inSlot,         // fits: the count and the re-organised mark are cleared
    muted,          // healing waits until its mute ends
    snapBack,       // drifted, or refused fewer than five times
    waitAfterWake,  // refused five times within 90 s of a wake: muted 10 s, never detached
    reorganise,     // refused five times: swap with a partner or lay out around it, muted 3 s
    detach,         // refused five more times after a re-organisation: floated
};

struct State {
    int count = 0;
    bool reorganised = false;
    std::optional<double> mutedUntil;
};

struct Verdict {
    Step step;
    int count;  // the count to store
};

inline constexpr int escalateAt = 5;
inline constexpr double wakeGrace = 90;

Verdict decide(DeskFit::SlotFit fit, const State& state, double now, double wokeAt);

// A window whose frame could not be read leaves management only when the window server no longer
// lists it, or when it was unreadable on two passes at least `unreadableSpan` apart (a busy
// application's time-out is not a closed window). `firstUnreadable` is when the run began.
inline constexpr double unreadableSpan = 2;
bool releaseUnreadable(std::optional<double> firstUnreadable, double now, bool listed);

}  // namespace vorn::HealDecision
