#pragma once
// An event as the simulated window server routes it to this application: a copy of the Core Graphics
// event, for the event types AppKit makes an NSEvent of. The desk hands them to the application kit
// only (Desk::setOwnEventSink, Desk::setForeignEventSink), which turns them into its own Event for
// windows, views and its global and local monitors: the application's one event type and one
// monitor API. Application code never sees this type.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/NSEventModifierFlags.h"

namespace vorn {

struct DeskEvent {
    CGEventRef cgEvent;  // a copy of the event as it was routed

    uint32_t type() const { return cgEvent->type; }
    NSEventModifierFlags modifierFlags() const { return cgEvent->flags & NSEventModifierFlagDeviceIndependentFlagsMask; }
    CGKeyCode keyCode() const { return CGKeyCode(CGEventGetIntegerValueField(cgEvent, kCGKeyboardEventKeycode)); }
    CGPoint location() const { return cgEvent->location; }  // desk coordinates
    double deltaX() const { return cgEvent->deltaX; }
    double deltaY() const { return cgEvent->deltaY; }
    int phase() const { return cgEvent->phase; }
    // Touches whose phase is in the mask (touchesMatchingPhase:inView: nil).
    size_t touchCount(int phaseMask) const;
    int64_t windowNumber() const { return CGEventGetIntegerValueField(cgEvent, kCGMouseEventWindowUnderMousePointer); }

    // Absent for events AppKit has no NSEvent for (tap notices, private types such as 38).
    static std::optional<DeskEvent> fromCGEvent(const CGEventRef& event);
};

}  // namespace vorn
