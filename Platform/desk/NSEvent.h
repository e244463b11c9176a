#pragma once
// AppKit's view of input on the simulated desk: NSEvent made from a Core Graphics event, and the
// global and local event monitors. Global monitors see events routed to other applications (key
// events only with the Accessibility grant); local monitors see events routed to this application's
// own windows and may swallow them. Both run on the main loop.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/desk/CGEvent.h"

namespace vorn {

using NSEventType = uint32_t;
using NSEventMask = uint64_t;
constexpr NSEventMask NSEventMaskFromType(NSEventType type) { return type < 64 ? (NSEventMask(1) << type) : 0; }
inline constexpr NSEventMask NSEventMaskAny = ~NSEventMask(0);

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

    using GlobalHandler = std::function<void(const NSEvent&)>;
    using LocalHandler = std::function<std::optional<NSEvent>(const NSEvent&)>;
    static std::optional<uint64_t> addGlobalMonitorForEvents(NSEventMask mask, GlobalHandler handler);
    static std::optional<uint64_t> addLocalMonitorForEvents(NSEventMask mask, LocalHandler handler);
    static void removeMonitor(uint64_t monitor);
};

}  // namespace vorn
