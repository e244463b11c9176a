/*
 * Routes an event to the virtual method for its type, so a subclass's override gets it first and a
 * method left as it is passes it up the chain.
 */
#include "Platform/ui/Responder.h"

namespace vorn {

// An event type without a case here ends in the default and is dropped: it doesn't travel up the
// chain either.
void Responder::dispatch(const Event& e) {
    switch (e.type) {
    case EventType::leftMouseDown: mouseDown(e); break;
    case EventType::leftMouseUp: mouseUp(e); break;
    case EventType::leftMouseDragged: mouseDragged(e); break;
    case EventType::mouseMoved: mouseMoved(e); break;
    case EventType::mouseEntered: mouseEntered(e); break;
    case EventType::mouseExited: mouseExited(e); break;
    case EventType::rightMouseDown: rightMouseDown(e); break;
    case EventType::rightMouseUp: rightMouseUp(e); break;
    case EventType::rightMouseDragged: rightMouseDragged(e); break;
    case EventType::otherMouseDown: otherMouseDown(e); break;
    case EventType::otherMouseUp: otherMouseUp(e); break;
    case EventType::otherMouseDragged: otherMouseDragged(e); break;
    case EventType::scrollWheel: scrollWheel(e); break;
    case EventType::keyDown: keyDown(e); break;
    case EventType::keyUp: keyUp(e); break;
    case EventType::flagsChanged: flagsChanged(e); break;
    default: break;  // gestures: no view takes them
    }
}

}  // namespace vorn
