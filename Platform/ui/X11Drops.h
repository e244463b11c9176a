#pragma once
// Drops from other X programs onto the kit's windows (XDND, versions 3 to 5). Every kit window says
// it takes drops (XdndAware). While a drag passes over one, the dragged data (files as text/uri-list,
// text, PNG) is read from the source once, and the view under the pointer that takes one of its types
// is asked what it would do, which XdndStatus tells the source; at the drop that view performs it, and
// XdndFinished tells the source whether it was taken. Main thread only.
#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/desk/x11/PixelScale.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/ui/DraggingDestination.h"

namespace vorn {

class Pasteboard;
class View;
class Window;
class X11Pasteboard;
namespace x11 {
class X11Connection;
}

class X11Drops {
public:
    // `reader` reads the dragged data from the source; without one no drop is taken. Positions come
    // in the server's pixels, of which a point takes `pixels`.
    X11Drops(x11::X11Connection& x, x11::PixelScale pixels, X11Pasteboard* reader);
    ~X11Drops();

    // Marks a window of the program as one that takes drops.
    void markAware(xcb_window_t window);
    // A client message to a window of the program; true when it was one of a drag's.
    bool handle(const xcb_client_message_event_t& message);
    // The window went away: a drag over it ends there.
    void forget(xcb_window_t window);

private:
    struct Drag {
        xcb_window_t source = 0;
        xcb_window_t target = 0;
        uint32_t version = 0;
        std::vector<std::string> types;  // the X targets offered
        std::unique_ptr<Pasteboard> board;  // read at the first position
        std::weak_ptr<View> over;  // the view asked last
        DragOperation operation = DragOperation::none;
        CGPoint at;  // desk coordinates
    };

    void enter(const xcb_client_message_event_t& m);
    void position(const xcb_client_message_event_t& m);
    void leave();
    void drop(const xcb_client_message_event_t& m);
    void readData(uint32_t time);
    Window* targetWindow() const;
    CGPoint inWindow(const Window& window) const;
    void exitView();
    void send(xcb_atom_t type, const std::vector<uint32_t>& data);
    xcb_atom_t actionFor(DragOperation operation);

    x11::X11Connection& x_;
    x11::PixelScale pixels_;
    X11Pasteboard* reader_;
    std::unique_ptr<Drag> drag_;
};

}  // namespace vorn
