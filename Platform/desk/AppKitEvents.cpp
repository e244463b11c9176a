/*
 * Answers from a fixed list of event type numbers; a type outside it, such as 0 or 38, gives
 * false.
 */
#include "Platform/desk/AppKitEvents.h"

namespace vorn {

bool appKitHasEventFor(CGEventType type) {
    switch (type) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 12:
        case 18: case 19: case 20: case 22: case 25: case 26: case 27:
        case 29: case 30: case 31: case 32: case 33: case 34:
            return true;
        default: return false;
    }
}

}  // namespace vorn
