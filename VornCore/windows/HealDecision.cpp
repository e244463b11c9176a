/*
 * Picks the next healing step for a tile. The state is only read, so a count takes effect only
 * once the caller stores the one returned.
 */
#include "VornCore/windows/HealDecision.h"

namespace vorn::HealDecision {

Verdict decide(DeskFit::SlotFit fit, const State& state, double now, double wokeAt) {
    if (fit == DeskFit::SlotFit::ok) return {Step::inSlot, 0};
    if (state.mutedUntil && now < *state.mutedUntil) return {Step::muted, state.count};
    // A refusal raises a stored 4 to 5 and escalates; any other misfit sets the count to 1.
    const int count = fit == DeskFit::SlotFit::refused ? state.count + 1 : 1;
    if (fit != DeskFit::SlotFit::refused || count < escalateAt) return {Step::snapBack, count};
    if (now - wokeAt < wakeGrace) return {Step::waitAfterWake, 0};
    return {state.reorganised ? Step::detach : Step::reorganise, 0};
}

bool releaseUnreadable(std::optional<double> firstUnreadable, double now, bool listed) {
    if (!listed) return true;
    // Without a recorded start, a listed window is kept.
    return firstUnreadable && now - *firstUnreadable >= unreadableSpan;
}

}  // namespace vorn::HealDecision
