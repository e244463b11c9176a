#pragma once
// AppKit's view of input on the simulated desk: NSEvent made from a Core Graphics event. The desk
// hands them to the application kit (Desk::setOwnEventSink, Desk::setForeignEventSink), whose
// global and local monitors are the application's one monitor API.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/desk/CGEvent.h"

namespace vorn {

using NSEventType = uint32_t;

using NSEventModifierFlags = uint64_t;
inline constexpr NSEventModifierFlags NSEventModifierFlagCapsLock = 1 << 16;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1 << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1 << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1 << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1 << 20;
inline constexpr NSEventModifierFlags NSEventModifierFlagNumericPad = 1 << 21;
inline constexpr NSEventModifierFlags NSEventModifierFlagFunction = 1 << 23;
inline constexpr NSEventModifierFlags NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000UL;

struct NSEvent {
    CGEventRef cgEvent;  // a copy of the event as it was routed

    NSEventType type() const { return cgEvent->type; }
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
    static std::optional<NSEvent> fromCGEvent(const CGEventRef& event);
};

}  // namespace vorn
