#pragma once
// An event's turn through the active event taps, as the window server gives it on either desk: each
// enabled tap whose mask holds the event's type is asked in order, on the run loop its source was
// added to, and may change or swallow the event. The server waits no longer than the tap time-out:
// a tap that takes longer is disabled, told so (kCGEventTapDisabledByTimeout) and the event goes on;
// a tap that had not begun to answer by then never gets that event.
// Listen-only taps hear a copy and are not waited for.
#include <memory>
#include <vector>

#include "Platform/desk/EventTap.h"

namespace vorn::TapChain {

// False when a tap swallowed the event; otherwise `event` is what the taps made of it.
bool run(const std::vector<std::shared_ptr<EventTap>>& taps, CGEventRef& event, double timeout);

}  // namespace vorn::TapChain
