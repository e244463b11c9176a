/*
 * Builds input events, reads and changes their fields, and passes state queries and posted events
 * to the current window system. An event is a shared object, so a setter's change is seen through
 * every reference to it; a copy is needed to change one separately. Null events are tolerated
 * throughout: readers give zero values, and setters and posting do nothing.
 */
#include "Platform/desk/CGEvent.h"

#include "Platform/desk/WindowSystem.h"

namespace vorn {

CGEventRef CGEventCreate(CGEventType type) {
    auto e = std::make_shared<CGEvent>();
    e->type = type;
    return e;
}

CGEventRef CGEventCreateCopy(const CGEventRef& event) {
    // The copy has its own field maps and touch phases, so later changes to either event do not
    // reach the other.
    return event ? std::make_shared<CGEvent>(*event) : nullptr;
}

CGEventRef CGEventCreateMouseEvent(CGEventType type, CGPoint location, CGMouseButton button) {
    auto e = CGEventCreate(type);
    e->location = location;
    // The button is stored as given, not derived from the event type, so the caller must keep the
    // two consistent.
    e->integers[kCGMouseEventButtonNumber] = button;
    bool press = type == kCGEventLeftMouseDown || type == kCGEventRightMouseDown || type == kCGEventOtherMouseDown ||
                 type == kCGEventLeftMouseUp || type == kCGEventRightMouseUp || type == kCGEventOtherMouseUp;
    // Presses and releases start as a single click. Moves and drags leave the field unset, which
    // reads as 0.
    if (press) e->integers[kCGMouseEventClickState] = 1;
    return e;
}

CGEventRef CGEventCreateKeyboardEvent(CGKeyCode key, bool keyDown) {
    auto e = CGEventCreate(keyDown ? kCGEventKeyDown : kCGEventKeyUp);
    e->integers[kCGKeyboardEventKeycode] = key;
    return e;
}

CGEventRef CGEventCreateScrollWheelEvent(int32_t vertical, int32_t horizontal) {
    auto e = CGEventCreate(kCGEventScrollWheel);
    e->integers[kCGScrollWheelEventDeltaAxis1] = vertical;
    e->integers[kCGScrollWheelEventDeltaAxis2] = horizontal;
    // The deltas are held twice, as numbered fields and as members: a vertical of 3 sets both axis
    // 1 and deltaY. Setting the field later does not update the member.
    e->deltaY = vertical;
    e->deltaX = horizontal;
    return e;
}

CGEventType CGEventGetType(const CGEventRef& event) { return event ? event->type : kCGEventNull; }
CGPoint CGEventGetLocation(const CGEventRef& event) { return event ? event->location : CGPoint{}; }
void CGEventSetLocation(const CGEventRef& event, CGPoint location) {
    if (event) event->location = location;
}
CGEventFlags CGEventGetFlags(const CGEventRef& event) { return event ? event->flags : 0; }
void CGEventSetFlags(const CGEventRef& event, CGEventFlags flags) {
    if (event) event->flags = flags;
}

int64_t CGEventGetIntegerValueField(const CGEventRef& event, CGEventField field) {
    if (!event) return 0;
    // An integer stored for the field wins; otherwise a stored double is truncated, so 1.7 reads
    // as 1. A field that was never set reads as 0.
    if (auto it = event->integers.find(field); it != event->integers.end()) return it->second;
    if (auto it = event->doubles.find(field); it != event->doubles.end()) return int64_t(it->second);
    return 0;
}

void CGEventSetIntegerValueField(const CGEventRef& event, CGEventField field, int64_t value) {
    if (event) event->integers[field] = value;
}

double CGEventGetDoubleValueField(const CGEventRef& event, CGEventField field) {
    if (!event) return 0;
    // The lookup order is the reverse of the integer reader's, so a fractional value is returned
    // whole when one is stored.
    if (auto it = event->doubles.find(field); it != event->doubles.end()) return it->second;
    if (auto it = event->integers.find(field); it != event->integers.end()) return double(it->second);
    return 0;
}

void CGEventSetDoubleValueField(const CGEventRef& event, CGEventField field, double value) {
    if (event) event->doubles[field] = value;
}

// The source state is ignored in this and the following queries: each state id gets the same
// answer from the current window system.
bool CGEventSourceButtonState(CGEventSourceStateID, CGMouseButton button) {
    return WindowSystem::current()->buttonState(button);
}

bool CGEventSourceKeyState(CGEventSourceStateID, CGKeyCode key) { return WindowSystem::current()->keyState(key); }

CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID) { return WindowSystem::current()->flagsState(); }

double CGEventSourceSecondsSinceLastEventType(CGEventSourceStateID, CGEventType type) {
    return WindowSystem::current()->secondsSinceLastEvent(type);
}

// The tap location makes no difference here. The event itself is handed on, not a copy.
void CGEventPost(CGEventTapLocation, const CGEventRef& event) {
    if (event) WindowSystem::current()->post(event);
}

}  // namespace vorn
