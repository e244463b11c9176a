// X input on the program's own windows, as the kit's events.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <unistd.h>

#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/x11/KeySyms.h"
#include "Platform/x11/MonitorLayout.h"
#include "Platform/x11/X11Desk.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/EventConversion.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/StatusItem.h"
#include "Platform/ui/Window.h"
#include "Platform/x11/X11Drops.h"
#include "Platform/x11/X11WindowServer.h"

namespace vorn {

namespace {
// Presses closer than this in time (ms) and distance (pixels) count as one click sequence.
constexpr uint32_t kDoubleClickMs = 500;
// Compared with positions already converted by pixelScale, and the limit is inclusive: a second
// press exactly 4 to the right of the first still continues the sequence.
constexpr double kDoubleClickDistance = 4;
}  // namespace

// Sorts one X event by the window it names and returns true only when it was taken for an own
// window, so the caller can tell which events are still unclaimed. Each case looks the window up
// in surfaces_ first; pointerEvent relies on that.
bool X11WindowServer::handle(const xcb_generic_event_t* event) {
    // The top bit marks events sent by another client with SendEvent; without the mask those would
    // match no case.
    uint8_t type = event->response_type & 0x7f;
    switch (type) {
        case XCB_EXPOSE: {
            auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
            auto it = surfaces_.find(e->window);
            if (it == surfaces_.end()) return false;
            // The pixmap still holds the last picture, so copying the exposed rectangle is enough.
            // Before the first paint there is nothing to copy and the window has to be drawn.
            if (it->second.pixmap) copyToWindow(e->window, it->second, e->x, e->y, e->width, e->height);
            else markDirty(e->window);
            return true;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY:
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            // Presses, motion and keys share their layout.
            auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
            // Tested first, because while the grab holds, events reported to the pop-up belong to
            // menu tracking, not to the ordinary key and pointer paths.
            if (popUpGrabbed_ && e->event == popUp_) menuPopUpEvent(event);
            else if (!surfaces_.count(e->event)) return false;
            else if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) keyEvent(*e, type == XCB_KEY_PRESS);
            else pointerEvent(event);
            return true;
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
            if (!surfaces_.count(e->event)) return false;
            if (type == XCB_ENTER_NOTIFY) pointerOver_ = e->event;
            else if (pointerOver_ == e->event) {
                pointerOver_ = 0;
                if (Window* w = Application::shared().windowWithNumber(e->event)) w->pointerLeft();
            }
            return true;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (!surfaces_.count(e->event)) return false;
            // X sends this detail to the window under the pointer when the focus merely follows
            // the pointer; the window did not get the focus itself.
            if (e->detail != XCB_NOTIFY_DETAIL_POINTER) focusEvent(e->event, type == XCB_FOCUS_IN);
            return true;
        }
        case XCB_CLIENT_MESSAGE: {
            // Other programs' drags over the kit windows.
            auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
            return drops_ && surfaces_.count(e->window) && drops_->handle(*e);
        }
        default:
            return false;
    }
}

int X11WindowServer::clickCount(int button, CGPoint at, uint32_t time) {
    // The unsigned difference stays right when the server's 32-bit clock wraps: from 4294967290 to
    // 10 is 16 ms. The initial button of -1 matches no real button, so the first press starts at
    // 1.
    bool again = lastPress_.button == button && time - lastPress_.time <= kDoubleClickMs &&
                 std::hypot(at.x - lastPress_.at.x, at.y - lastPress_.at.y) <= kDoubleClickDistance;
    // Each press is measured against the one just before it, not the first of the sequence, and
    // the count has no upper limit: three quick presses give 1, 2, 3.
    lastPress_ = {button, at, time, again ? lastPress_.count + 1 : 1};
    return lastPress_.count;
}

void X11WindowServer::pointerEvent(const xcb_generic_event_t* event) {
    uint8_t type = event->response_type & 0x7f;
    // Press, release and motion share their layout up to the state.
    auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
    CGPoint at = desk_->pixelScale().points(CGPoint{double(e->root_x), double(e->root_y)});
    uint64_t flags = uint64_t(x11::flagsFromXModifiers(e->state));
    xcb_window_t window = e->event;
    // Throws for an unknown window, so the caller must have checked surfaces_.
    const Surface& s = surfaces_.at(window);
    if (s.kind == Kind::menuBar) {
        if (type != XCB_BUTTON_PRESS || e->detail != 1) return;
        for (auto& [item, slot] : DisplayPainter::statusItemSlots(s.bar))
            if (slot.contains(at)) {
                const_cast<StatusItem*>(item)->click();
                break;
            }
        return;
    }
    if (s.kind != Kind::kit) return;
    Event kit;
    if (type == XCB_MOTION_NOTIFY) {
        // With several buttons held, left wins over right and right over the middle one.
        EventType t = (e->state & XCB_BUTTON_MASK_1)   ? EventType::leftMouseDragged
                      : (e->state & XCB_BUTTON_MASK_3) ? EventType::rightMouseDragged
                      : (e->state & XCB_BUTTON_MASK_2) ? EventType::otherMouseDragged
                                                       : EventType::mouseMoved;
        kit = Event::mouse(t, at, 0, flags);
    } else if (e->detail >= 4 && e->detail <= 7) {
        if (type != XCB_BUTTON_PRESS) return;  // a wheel step is one press
        // X reports wheel steps as buttons 4 to 7: button 5 gives v = -1, h = 0, and button 6
        // gives v = 0, h = 1.
        double v = e->detail == 4 ? 1 : e->detail == 5 ? -1 : 0;
        double h = e->detail == 6 ? 1 : e->detail == 7 ? -1 : 0;
        kit = Event::scroll(at, v, h, false);
        kit.modifierFlags = flags;
    } else {
        bool down = type == XCB_BUTTON_PRESS;
        EventType t = e->detail == 1   ? (down ? EventType::leftMouseDown : EventType::leftMouseUp)
                      : e->detail == 3 ? (down ? EventType::rightMouseDown : EventType::rightMouseUp)
                                       : (down ? EventType::otherMouseDown : EventType::otherMouseUp);
        // A release repeats the count of the last press, so both halves of a double click carry 2;
        // the minimum of 1 covers a release with no press recorded.
        int count = down ? clickCount(e->detail, at, e->time) : std::max(1, lastPress_.count);
        kit = Event::mouse(t, at, count, flags);
        // Buttons beyond the wheel's four continue after the middle one: X button 8 becomes 3 and
        // 9 becomes 4.
        if (e->detail != 1 && e->detail != 3) kit.buttonNumber = e->detail == 2 ? 2 : e->detail - 5;
    }
    kit.windowNumber = window;
    kit.timestamp = loop_.now();  // the program's clock, as every other event's
    Application::shared().sendEvent(kit);
    // A press on the key window gives it the keyboard again (a client may have taken it meanwhile).
    if (type == XCB_BUTTON_PRESS && focused_ != window)
        if (Window* key = Application::shared().keyWindow(); key && key->windowNumber() == window) setKeyWindow(window);
    // What a press or release changed shows even when a view changed its layers directly.
    if (type != XCB_MOTION_NOTIFY) markDirty(window);
}

void X11WindowServer::keyEvent(const xcb_key_press_event_t& e, bool down) {
    // Column 0 is the keysym without modifiers, so a key gives the same code whether or not Shift
    // is held.
    auto key = x11::keyCodeForKeysym(xcb_key_symbols_get_keysym(keySymbols_, e.detail, 0));
    if (!key) return;
    // An open menu takes the keys it knows even before its pop-up holds the keyboard.
    if (down && Menu::trackKey(*key)) return;
    CGEventRef event;
    if (x11::modifierFlagOfKey(*key)) {
        event = CGEventCreate(kCGEventFlagsChanged);
        CGEventSetIntegerValueField(event, kCGKeyboardEventKeycode, *key);
        // The state in an X key event is the one before the key took effect: pressing Shift
        // arrives without the Shift bit. The new flags therefore need the key and its direction
        // too.
        event->flags = x11::flagsAfterKey(e.state, *key, down);
    } else {
        event = CGEventCreateKeyboardEvent(*key, down);
        event->flags = x11::flagsFromXModifiers(e.state);
    }
    event->location = desk_->pixelScale().points(CGPoint{double(e.root_x), double(e.root_y)});
    event->timestamp = loop_.now();
    Event kit = EventConversion::eventFrom(event);
    kit.windowNumber = e.event;
    Application::shared().sendEvent(kit);
    markDirty(e.event);
}

void X11WindowServer::touchpadEvent(const CGEventRef& event) {
    // The event names no X window, so the last one entered stands in; it may be a menu bar or the
    // pop-up, which take no gestures here.
    if (!pointerOver_ || !surfaces_.count(pointerOver_) || surfaces_.at(pointerOver_).kind != Kind::kit) return;
    Event kit = EventConversion::eventFrom(event);
    kit.windowNumber = pointerOver_;
    kit.timestamp = loop_.now();
    Application::shared().sendEvent(kit);
    if (kit.type == EventType::scrollWheel) markDirty(pointerOver_);
}

void X11WindowServer::focusEvent(xcb_window_t window, bool in) {
    if (in) {
        focused_ = window;
        Application::shared().becomeActive();
        // The desk counts the program frontmost, so that a click on a client takes the keys back.
        desk_->ownWindowTookKeys();
    } else if (focused_ == window) {
        focused_ = 0;
    }
}

}  // namespace vorn
