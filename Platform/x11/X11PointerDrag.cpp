// Following a client's own title-bar drag on the X11 desk.
#include "Platform/x11/X11PointerDrag.h"

#include <algorithm>
#include <string>

#include "Platform/log/SystemLog.h"

namespace vorn::x11 {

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

void X11PointerDrag::start(X11TapRouter* router, std::weak_ptr<void> owner) {
    router_ = router;
    owner_ = std::move(owner);
}

CGRect X11PointerDrag::frameAt(const Drag& drag, CGPoint pointer) {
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

void X11PointerDrag::message(const xcb_client_message_event_t& e) {
    const uint32_t* d = e.data.data32;
    const uint32_t direction = d[2];
    if (direction == cancel) return end();
    if (direction > move) return;  // the keyboard's moves and resizes are not offered
    if (!router_) {
        SystemLog::info("window " + std::to_string(e.window) + " asked to be dragged, and no pointer can be held for it");
        return;
    }
    if (drag_) return;
    auto window = hooks_.window ? hooks_.window(e.window) : std::nullopt;
    if (!window) return;
    if (window->fullScreen) {
        SystemLog::info("window " + std::to_string(e.window) + " asked to be dragged: a full-screen window keeps its monitor");
        return;
    }
    Drag drag;
    drag.window = e.window;
    drag.direction = direction;
    drag.from = CGPoint{double(int32_t(d[0])), double(int32_t(d[1]))};
    drag.button = uint8_t(d[3]);
    drag.frame = window->frame;
    drag.hints = window->hints;
    drag_ = drag;
    // The pointer is held where the taps hear the drag; each step comes back here on the main loop,
    // posted after what the taps made of it.
    const xcb_window_t shown = e.window;
    X11TapRouter::HeldDrag held;
    held.button = drag.button <= 3 ? drag.button : 0;
    held.step = [this, owner = owner_, shown](CGPoint pointer) {
        if (auto alive = owner.lock())
            main_.post([this, owner, shown, pointer] {
                if (auto again = owner.lock(); again && drag_ && drag_->window == shown) follow(shown, pointer);
            });
    };
    held.ended = [this, owner = owner_, shown](bool wasHeld) {
        if (auto alive = owner.lock())
            main_.post([this, owner, shown, wasHeld] {
                auto again = owner.lock();
                if (!again || !drag_ || drag_->window != shown) return;
                drag_.reset();
                if (!wasHeld) SystemLog::info("window " + std::to_string(shown) + " asked to be dragged with its button up, or while another program holds the pointer");
            });
    };
    router_->holdDrag(std::move(held));
}

void X11PointerDrag::follow(xcb_window_t window, CGPoint pointer) {
    if (!hooks_.place || !hooks_.place(window, frameAt(*drag_, pointer))) end();
}

}  // namespace vorn::x11
