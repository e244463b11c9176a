#include "Vorn/agenttile/SwipeScrollView.h"

#include "Platform/ui/Event.h"

namespace vorn {

namespace {

// NSEventPhase bits.
constexpr int phaseBegan = 1;
constexpr int phaseEnded = 8;
constexpr int phaseCancelled = 16;

}  // namespace

void SwipeScrollView::scrollWheel(const Event& e) {
    SwipeScroll::Event s;
    s.dx = e.scrollingDeltaX;
    s.dy = e.scrollingDeltaY;
    s.precise = e.hasPreciseScrollingDeltas;
    s.hasPhase = e.phase != 0;
    s.began = (e.phase & phaseBegan) != 0;
    s.ended = (e.phase & phaseEnded) != 0;
    s.cancelled = (e.phase & phaseCancelled) != 0;
    // The platform's scroll events carry no momentum phase or inversion flag yet: every event is
    // taken as a finger event with the device's own direction.
    s.momentum = false;
    s.inverted = false;
    const SwipeScroll::Outcome out = swipe.handle(s);
    if (out.flip && onFlip) onFlip(*out.flip);
    if (out.scroll) ScrollView::scrollWheel(e);
}

}  // namespace vorn
