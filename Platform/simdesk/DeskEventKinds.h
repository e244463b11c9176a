/*
 * Sorts event types into button presses, button releases, keyboard events and pointer events, and
 * works out which button an event belongs to. Pointer events are the presses and releases plus
 * moves and drags; modifier changes count as keyboard events.
 */
#pragma once
// What kind of device an injected event comes from, as the simulated window server sorts events.
#include "Platform/desk/CGEvent.h"

namespace vorn::deskevents {

inline bool isMouseDown(CGEventType type) {
    return type == kCGEventLeftMouseDown || type == kCGEventRightMouseDown || type == kCGEventOtherMouseDown;
}
inline bool isMouseUp(CGEventType type) {
    return type == kCGEventLeftMouseUp || type == kCGEventRightMouseUp || type == kCGEventOtherMouseUp;
}
inline bool isKey(CGEventType type) { return type == kCGEventKeyDown || type == kCGEventKeyUp || type == kCGEventFlagsChanged; }
inline bool isPointer(CGEventType type) {
    return isMouseDown(type) || isMouseUp(type) || type == kCGEventMouseMoved || type == kCGEventLeftMouseDragged ||
           type == kCGEventRightMouseDragged || type == kCGEventOtherMouseDragged;
}
// Left and right follow from the type alone. Other types rely on the button number field, so a
// middle press without that field still gives the centre button.
inline CGMouseButton buttonOf(const CGEvent& event) {
    if (event.type == kCGEventLeftMouseDown || event.type == kCGEventLeftMouseUp) return kCGMouseButtonLeft;
    if (event.type == kCGEventRightMouseDown || event.type == kCGEventRightMouseUp) return kCGMouseButtonRight;
    auto it = event.integers.find(kCGMouseEventButtonNumber);
    return it == event.integers.end() ? kCGMouseButtonCenter : CGMouseButton(it->second);
}

}  // namespace vorn::deskevents
