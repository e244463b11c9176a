// A client's own title-bar drag (_NET_WM_MOVERESIZE): a toolkit that draws its title bar itself (a
// GTK header bar, a Qt frameless window) lets go of the press and asks the window manager to move or
// resize the window with the pointer. A window that places itself (a float, a dialog) then follows the
// pointer, its size fitted to its hints, until the button comes up; a tile stays in its slot (the
// layout places tiles, and a hyper drag or its rail row moves one), and the client is told so at once.
#include <cstring>

#include "Platform/log/SystemLog.h"
#include "Platform/x11/ConfigurePolicy.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

namespace {

// EWMH's directions: the eight edges and corners clockwise from the top left, then the moves.
enum Direction : uint32_t {
    topLeft = 0, top = 1, topRight = 2, right = 3, bottomRight = 4, bottom = 5, bottomLeft = 6, left = 7,
    move = 8, sizeKeyboard = 9, moveKeyboard = 10, cancel = 11,
};

bool movesLeftEdge(uint32_t d) { return d == topLeft || d == bottomLeft || d == left; }
bool movesRightEdge(uint32_t d) { return d == topRight || d == right || d == bottomRight; }
bool movesTopEdge(uint32_t d) { return d == topLeft || d == top || d == topRight; }
bool movesBottomEdge(uint32_t d) { return d == bottomLeft || d == bottom || d == bottomRight; }

}  // namespace

CGRect X11Desk::draggedFrame(const PointerDrag& drag, CGPoint pointer) {
    const double dx = pointer.x - drag.from.x, dy = pointer.y - drag.from.y;
    CGRect f = drag.frame;
    if (drag.direction == move) return CGRect(f.minX() + dx, f.minY() + dy, f.width(), f.height());
    double l = f.minX(), t = f.minY(), r = f.maxX(), b = f.maxY();
    if (movesLeftEdge(drag.direction)) l = std::min(l + dx, r - 1);
    if (movesRightEdge(drag.direction)) r = std::max(r + dx, l + 1);
    if (movesTopEdge(drag.direction)) t = std::min(t + dy, b - 1);
    if (movesBottomEdge(drag.direction)) b = std::max(b + dy, t + 1);
    // The hints fit the size; the edge that is not dragged stays where it was.
    const CGSize size = drag.hints.fit(CGSize{r - l, b - t});
    return CGRect(movesLeftEdge(drag.direction) ? r - size.width : l, movesTopEdge(drag.direction) ? b - size.height : t,
                  size.width, size.height);
}

void X11Desk::moveResizeMessage(const xcb_client_message_event_t& e) {
    const uint32_t* d = e.data.data32;
    const uint32_t direction = d[2];
    if (direction == cancel) return endPointerDrag();
    if (direction > move) return;  // the keyboard's moves and resizes are not offered
    PointerDrag drag;
    drag.window = e.window;
    drag.direction = direction;
    drag.from = CGPoint{double(int32_t(d[0])), double(int32_t(d[1]))};
    drag.button = uint8_t(d[3]);
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(e.window);
        if (!c || pointerDrag_) return;
        const x11::ClientPlacement placement{true, c->placed, c->kind.floats, c->state.fullScreen};
        if (c->state.fullScreen || (placement.placed && !placement.floats)) {
            SystemLog::info("window " + std::to_string(e.window) + " asked to be dragged: a tile keeps its slot");
            return;
        }
        drag.frame = c->frame;
        drag.hints = c->hints;
    }
    // Only while its button is still down: a drag asked for after the release would never end.
    xcb_connection_t* x = x_->raw();
    auto* pointer = xcb_query_pointer_reply(x, xcb_query_pointer(x, x_->root()), nullptr);
    const uint16_t buttons = pointer ? pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3) : 0;
    const uint16_t wanted = drag.button >= 1 && drag.button <= 3 ? uint16_t(XCB_BUTTON_MASK_1 << (drag.button - 1)) : buttons;
    std::free(pointer);
    if (!(buttons & wanted)) return;
    const uint16_t events = XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_RELEASE;
    auto* grab = xcb_grab_pointer_reply(x, xcb_grab_pointer(x, 0, x_->root(), events, XCB_GRAB_MODE_ASYNC,
                                                            XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                        nullptr);
    const bool held = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    if (!held) {
        SystemLog::info("window " + std::to_string(e.window) + " asked to be dragged while another program holds the pointer");
        return;
    }
    pointerDrag_ = drag;
}

bool X11Desk::pointerDragEvent(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_BUTTON_RELEASE) {
        auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
        if (pointerDrag_->button == 0 || e->detail == pointerDrag_->button) {
            followPointer(CGPoint{double(e->root_x), double(e->root_y)});
            endPointerDrag();
        }
        return true;
    }
    if (type != XCB_MOTION_NOTIFY) return false;
    auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
    followPointer(CGPoint{double(e->root_x), double(e->root_y)});
    return true;
}

void X11Desk::followPointer(CGPoint pointer) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = pointerDrag_ ? clientLocked(pointerDrag_->window) : nullptr;
        if (!c) {
            pointerDrag_.reset();
            xcb_ungrab_pointer(x_->raw(), XCB_CURRENT_TIME);
            return;
        }
        configureLocked(*c, draggedFrame(*pointerDrag_, pointer), out);
    }
    send(out);
}

void X11Desk::endPointerDrag() {
    if (!pointerDrag_) return;
    pointerDrag_.reset();
    xcb_ungrab_pointer(x_->raw(), XCB_CURRENT_TIME);
    x_->flush();
}

}  // namespace vorn
