/*
 * Converts routes to their stored text and back; the way back compares against rawValue(), so each
 * spelling is written in one place.
 */
#include "VornCore/comms/CommsRoute.h"

namespace vorn {

std::string_view rawValue(CommsRoute route) {
    switch (route) {
        case CommsRoute::route: return "route";
        case CommsRoute::mute: return "mute";
        case CommsRoute::pass: return "pass";
    }
    return "pass";
}

std::optional<CommsRoute> commsRouteFromRaw(std::string_view raw) {
    for (CommsRoute r : allCommsRoutes)
        if (rawValue(r) == raw) return r;
    return std::nullopt;
}

}  // namespace vorn
