#pragma once
// The kit's event for a Core Graphics event, whichever window system routed or tapped it: types,
// desk location, flags, clicks, scroll and gesture deltas, and for key events the characters of the
// US layout.
#include <optional>

#include "Platform/desk/CGEvent.h"
#include "Platform/ui/Event.h"

namespace vorn::EventConversion {

// `event` is not null.
Event eventFrom(const CGEventRef& event);
// Absent for events AppKit has no NSEvent for (tap notices, private types such as 38).
std::optional<Event> fromCGEvent(const CGEventRef& event);

}  // namespace vorn::EventConversion
