#pragma once
// Pointer shapes on an X display by the kit's cursor names: from the user's cursor theme (libxcb-cursor
// reads Xcursor.theme and Xcursor.size from the server's resources, else the "default" theme), else
// from the X cursor font, which every server has. Each shape is made once and kept.
#include <xcb/xcb.h>

#include <map>
#include <string>

typedef struct xcb_cursor_context_t xcb_cursor_context_t;

namespace vorn {

class X11Cursors {
public:
    X11Cursors(xcb_connection_t* connection, xcb_screen_t* screen);
    ~X11Cursors();
    X11Cursors(const X11Cursors&) = delete;
    X11Cursors& operator=(const X11Cursors&) = delete;

    // The shape for a kit cursor name ("arrow", "pointingHand", "iBeam"…); an unknown name is the arrow.
    xcb_cursor_t cursor(const std::string& name);
private:
    xcb_connection_t* c_;
    xcb_cursor_context_t* theme_ = nullptr;  // none: built without libxcb-cursor
    xcb_font_t font_ = 0;
    std::map<std::string, xcb_cursor_t> made_;  // by the shape's first theme name
};

}  // namespace vorn
