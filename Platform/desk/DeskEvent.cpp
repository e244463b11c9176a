#include "Platform/desk/DeskEvent.h"

namespace vorn {

size_t DeskEvent::touchCount(int phaseMask) const {
    size_t n = 0;
    for (int p : cgEvent->touchPhases)
        if (p & phaseMask) ++n;
    return n;
}

std::optional<DeskEvent> DeskEvent::fromCGEvent(const CGEventRef& event) {
    if (!event) return std::nullopt;
    switch (event->type) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 12:
        case 18: case 19: case 20: case 22: case 25: case 26: case 27:
        case 29: case 30: case 31: case 32: case 33: case 34:
            return DeskEvent{CGEventCreateCopy(event)};
        default: return std::nullopt;
    }
}

}  // namespace vorn
