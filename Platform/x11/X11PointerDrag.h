#pragma once
// A client's own title-bar drag (_NET_WM_MOVERESIZE): a toolkit that draws its title bar itself (a
// GTK header bar, a Qt frameless window) lets go of the press and asks the window manager to move or
// resize the window with the pointer. The window follows the pointer, its size fitted to its hints,
// until the button comes up. The pointer is held by the tap router, so the event taps hear the drag
// and its release as they hear a title-bar drag on the Mac: for a tile the desk then sees the user's
// hand moving it, and where the hand lets go it trades places with the tile there or goes back to its
// slot; a float stays where it is dropped. Main loop only.
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/x11/SizeHints.h"
#include "Platform/x11/X11TapRouter.h"

namespace vorn::x11 {

class X11PointerDrag {
public:
    // What the desk knows of the window a drag is asked for.
    struct Window {
        CGRect frame;
        SizeHints hints;
        bool fullScreen = false;
    };
    struct Hooks {
        std::function<std::optional<Window>(xcb_window_t)> window;  // none: no client shows it
        // Puts the window at the frame the pointer gives it; false when it is gone.
        std::function<bool(xcb_window_t, CGRect)> place;
    };
    struct Drag {
        xcb_window_t window = 0;
        uint32_t direction = 0;  // EWMH's: the edges and corners 0–7, a move 8
        uint8_t button = 0;      // 0: any
        CGPoint from;            // the pointer when it began, pixels
        CGRect frame;            // the window's frame then
        SizeHints hints;
    };

    X11PointerDrag(RunLoop& main, Hooks hooks) : main_(main), hooks_(std::move(hooks)) {}

    // Holds the pointer through `router` from now on (none: no drag is followed); `owner` keeps this
    // alive, so a step that comes after it ended is dropped.
    void start(X11TapRouter* router, std::weak_ptr<void> owner);
    // A client's _NET_WM_MOVERESIZE.
    void message(const xcb_client_message_event_t& e);
    // The window no longer follows (the pointer stays held until its button comes up).
    void end() { drag_.reset(); }
    // Where a drag puts the window with the pointer at `pointer`.
    static CGRect frameAt(const Drag& drag, CGPoint pointer);

private:
    void follow(xcb_window_t window, CGPoint pointer);

    RunLoop& main_;
    Hooks hooks_;
    X11TapRouter* router_ = nullptr;
    std::weak_ptr<void> owner_;
    std::optional<Drag> drag_;
};

}  // namespace vorn::x11
