/*
 * Translates a wheel event's deltas and phase bits for SwipeScroll, then acts on its answer.
 */
#include "Vorn/agenttile/SwipeScrollView.h"

#include "Platform/ui/Event.h"

namespace vorn {

void SwipeScrollView::scrollWheel(const Event& e) {
    SwipeScroll::Event s;
    s.dx = e.scrollingDeltaX;
    s.dy = e.scrollingDeltaY;
    s.precise = e.hasPreciseScrollingDeltas;
    s.hasPhase = e.phase != 0;
    s.began = (e.phase & EventPhase::began) != 0;
    s.ended = (e.phase & EventPhase::ended) != 0;
    s.cancelled = (e.phase & EventPhase::cancelled) != 0;
    s.momentum = e.momentumPhase != 0;
    s.inverted = e.isDirectionInvertedFromDevice;
    // Flip and scroll are tested separately, so the swipe alone decides whether the base view
    // still sees the event.
    const SwipeScroll::Outcome out = swipe.handle(s);
    if (out.flip && onFlip) onFlip(*out.flip);
    if (out.scroll) ScrollView::scrollWheel(e);
}

}  // namespace vorn
