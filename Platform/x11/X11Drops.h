#pragma once
// Drops from other X programs onto the kit's windows (XDND, versions 3 to 5). Every kit window says
// it takes drops (XdndAware). While a drag passes over one, the types the source offers decide: the
// view under the pointer takes the drag when it takes one of them, which XdndStatus tells the source.
// Nothing is read from the source then. At the drop its data (files as text/uri-list, text, PNG) is
// read without waiting for it, within one deadline; when it has come that view is asked and performs
// the drop, and XdndFinished tells the source whether it was taken. A source that does not give its
// data in time gets a refusal, and is not asked again before its next drag. Main thread only.
#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/x11/PixelScale.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/ui/DraggingDestination.h"
#include "Platform/x11/X11SelectionReads.h"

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
    X11Drops(x11::X11Connection& x, const x11::PixelScale& pixels, X11Pasteboard* reader);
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
        std::vector<std::string> targets;  // the X targets worth reading, best first
        std::unique_ptr<Pasteboard> promised;  // the kit types they become, without data
        DragOperation operation = DragOperation::none;
        CGPoint at;  // desk coordinates
    };

    void enter(const xcb_client_message_event_t& m);
    void position(const xcb_client_message_event_t& m);
    void leave();
    void drop(const xcb_client_message_event_t& m);
    // The source's data came (or its deadline passed): the view under the drop takes it or not.
    void dropRead(const Drag& drag, const X11SelectionReads::Outcome& outcome);
    Window* windowOf(const Drag& drag) const;
    static CGPoint inWindow(const Window& window, CGPoint at);
    void send(xcb_window_t source, xcb_atom_t type, const std::vector<uint32_t>& data);
    xcb_atom_t actionFor(DragOperation operation);

    x11::X11Connection& x_;
    const x11::PixelScale& pixels_;  // the desk's, which follows the display's resolution
    X11Pasteboard* reader_;
    std::unique_ptr<Drag> drag_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for reads finishing after it
};

}  // namespace vorn
