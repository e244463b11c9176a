/*
 * Counts an event's touches by phase and copies routed events, giving nothing for null or for
 * types AppKit has no event for.
 */
#include "Platform/desk/DeskEvent.h"

#include "Platform/desk/AppKitEvents.h"

namespace vorn {

size_t DeskEvent::touchCount(int phaseMask) const {
    size_t n = 0;
    for (int p : cgEvent->touchPhases)
        if (p & phaseMask) ++n;
    return n;
}

std::optional<DeskEvent> DeskEvent::fromCGEvent(const CGEventRef& event) {
    if (!event || !appKitHasEventFor(event->type)) return std::nullopt;
    // Later changes to the routed event do not reach this copy.
    return DeskEvent{CGEventCreateCopy(event)};
}

}  // namespace vorn
