/*
 * Sorts events into mouse and key kinds and builds mouse, key and scroll events, leaving what a
 * builder doesn't set at the defaults declared in Event.
 */
#include "Platform/ui/Event.h"

namespace vorn {

bool Event::isMouse() const {
    switch (type) {
    case EventType::keyDown:
    case EventType::keyUp:
    case EventType::flagsChanged:
        return false;
    // Scroll and gesture types land here too, as would a new type not listed above.
    default:
        return true;
    }
}

Event Event::mouse(EventType type, CGPoint deskLocation, int clickCount, uint64_t modifiers) {
    Event e;
    e.type = type;
    e.deskLocation = deskLocation;
    e.modifierFlags = modifiers;
    switch (type) {
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::rightMouseDragged:
        e.buttonNumber = 1;
        break;
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
    case EventType::otherMouseDragged:
        e.buttonNumber = 2;
        break;
    default:
        break;
    }
    // Presses and releases keep the caller's count; a drag or move gets 0 even though the
    // clickCount parameter defaults to 1.
    bool click = type == EventType::leftMouseDown || type == EventType::leftMouseUp || type == EventType::rightMouseDown ||
                 type == EventType::rightMouseUp || type == EventType::otherMouseDown || type == EventType::otherMouseUp;
    e.clickCount = click ? clickCount : 0;
    return e;
}

Event Event::key(uint16_t keyCode, std::string characters, uint64_t modifiers, EventType type) {
    Event e;
    e.type = type;
    e.keyCode = keyCode;
    // Copied before the next line moves from characters; in the other order this field could end
    // up empty.
    e.charactersIgnoringModifiers = characters;
    e.characters = std::move(characters);
    e.modifierFlags = modifiers;
    return e;
}

Event Event::scroll(CGPoint deskLocation, double deltaY, double deltaX, bool precise) {
    Event e;
    e.type = EventType::scrollWheel;
    e.deskLocation = deskLocation;
    e.scrollingDeltaY = deltaY;
    e.scrollingDeltaX = deltaX;
    e.hasPreciseScrollingDeltas = precise;
    return e;
}

}  // namespace vorn
