/*
 * Sums a gesture's deltas until it proves sideways, then withholds its events from scrolling and
 * flips once; the fields carry that state from event to event.
 */
#include "VornCore/agenttile/SwipeScroll.h"

#include <cmath>

namespace vorn {

SwipeScroll::Outcome SwipeScroll::handle(const Event& e) {
    if (!e.precise) return {};
    const bool momentumOnly = !e.hasPhase && e.momentum;
    if (momentumOnly) {
        if (!sideways) return {};
        if (e.momentumEnded) sideways = false;
        return {false, std::nullopt};
    }
    if (e.began) {
        dx = dy = 0;
        fired = sideways = false;
    }
    dx += e.dx;
    dy += e.dy;
    if (!sideways) {
        // 20 across against 12 down passes, since 19.2 is less; against 13 (20.8) it still
        // scrolls.
        if (std::abs(dx) > 12 && std::abs(dy) * 1.6 < std::abs(dx)) sideways = true;
        else return {};
    }
    Outcome out{false, std::nullopt};
    if (!fired && std::abs(dx) >= 60) {
        fired = true;
        out.flip = (e.inverted && dx > 0) || (!e.inverted && dx < 0) ? -1 : 1;
    }
    // `sideways` stays set past the end, so the momentum that follows is still held back.
    if (e.ended || e.cancelled) dx = dy = 0;
    return out;
}

}  // namespace vorn
