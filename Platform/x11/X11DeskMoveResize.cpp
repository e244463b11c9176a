// A client's own title-bar drag (_NET_WM_MOVERESIZE): a toolkit that draws its title bar itself (a
// GTK header bar, a Qt frameless window) lets go of the press and asks the window manager to move or
// resize the window with the pointer. The window follows the pointer, its size fitted to its hints,
// until the button comes up. The pointer is held by the tap router, so the event taps hear the drag
// and its release as they hear a title-bar drag on the Mac: for a tile the desk then sees the user's
// hand moving it, and where the hand lets go it trades places with the tile there or goes back to
// its slot; a float stays where it is dropped.
#include "Platform/log/SystemLog.h"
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
    if (!tapRouter_) {
        SystemLog::info("window " + std::to_string(e.window) + " asked to be dragged, and no pointer can be held for it");
        return;
    }
    PointerDrag drag;
    drag.window = e.window;
    drag.direction = direction;
    drag.from = CGPoint{double(int32_t(d[0])), double(int32_t(d[1]))};
    drag.button = uint8_t(d[3]);
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(e.window);
        if (!c || pointerDrag_) return;
        if (c->state.fullScreen) {
            SystemLog::info("window " + std::to_string(e.window) + " asked to be dragged: a full-screen window keeps its monitor");
            return;
        }
        drag.frame = c->frame;
        drag.hints = c->hints;
    }
    pointerDrag_ = drag;
    // The pointer is held where the taps hear the drag; each step comes back here on the main loop,
    // posted after what the taps made of it.
    std::weak_ptr<X11Desk> weak = weak_from_this();
    const xcb_window_t window = e.window;
    x11::X11TapRouter::HeldDrag held;
    held.button = drag.button <= 3 ? drag.button : 0;
    held.step = [weak, window](CGPoint pointer) {
        if (auto desk = weak.lock())
            desk->main_.post([weak, window, pointer] {
                if (auto d = weak.lock(); d && d->pointerDrag_ && d->pointerDrag_->window == window) d->followPointer(pointer);
            });
    };
    held.ended = [weak, window](bool wasHeld) {
        if (auto desk = weak.lock())
            desk->main_.post([weak, window, wasHeld] {
                auto d = weak.lock();
                if (!d || !d->pointerDrag_ || d->pointerDrag_->window != window) return;
                d->pointerDrag_.reset();
                if (!wasHeld) SystemLog::info("window " + std::to_string(window) + " asked to be dragged with its button up, or while another program holds the pointer");
            });
    };
    tapRouter_->holdDrag(std::move(held));
}

void X11Desk::followPointer(CGPoint pointer) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = pointerDrag_ ? clientLocked(pointerDrag_->window) : nullptr;
        if (!c) {
            endPointerDrag();
            return;
        }
        configureLocked(*c, draggedFrame(*pointerDrag_, pointer), out);
    }
    send(out);
}

void X11Desk::endPointerDrag() {
    if (!pointerDrag_) return;
    // The pointer stays held until the button comes up, so the taps hear the rest of the drag; the
    // window no longer follows.
    pointerDrag_.reset();
}

}  // namespace vorn
