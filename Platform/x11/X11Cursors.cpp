#include "Platform/x11/X11Cursors.h"

#include <vector>

#if VORN_XCB_CURSOR
#include <xcb/xcb_cursor.h>
#endif

namespace vorn {

namespace {

struct Shape {
    std::vector<const char*> themeNames;  // the freedesktop name first, then older ones themes still carry
    uint16_t glyph;                       // in the X cursor font
};

// The kit's names; the X names are taken as well, for cursor rectangles that use them.
const Shape& shapeFor(const std::string& name) {
    static const Shape arrow{{"default", "left_ptr"}, 68};
    static const Shape pointingHand{{"pointer", "hand2", "hand1"}, 60};
    static const Shape iBeam{{"text", "xterm"}, 152};
    static const std::map<std::string, Shape> shapes = {
        {"arrow", arrow},
        {"pointingHand", pointingHand},
        {"iBeam", iBeam},
        {"crosshair", {{"crosshair", "cross"}, 34}},
        {"openHand", {{"grab", "openhand", "hand1"}, 58}},
        {"closedHand", {{"grabbing", "closedhand", "fleur"}, 52}},
        {"resizeLeftRight", {{"ew-resize", "col-resize", "sb_h_double_arrow"}, 108}},
        {"resizeUpDown", {{"ns-resize", "row-resize", "sb_v_double_arrow"}, 116}},
        {"operationNotAllowed", {{"not-allowed", "crossed_circle", "circle"}, 0}},
        {"left_ptr", arrow},
        {"hand2", pointingHand},
        {"xterm", iBeam},
    };
    auto it = shapes.find(name);
    return it == shapes.end() ? arrow : it->second;
}

}  // namespace

X11Cursors::X11Cursors(xcb_connection_t* connection, xcb_screen_t* screen) : c_(connection) {
#if VORN_XCB_CURSOR
    if (xcb_cursor_context_new(c_, screen, &theme_) < 0) theme_ = nullptr;
#else
    (void)screen;
#endif
}

X11Cursors::~X11Cursors() {
    for (auto& [name, cursor] : made_) xcb_free_cursor(c_, cursor);
    if (font_) xcb_close_font(c_, font_);
#if VORN_XCB_CURSOR
    if (theme_) xcb_cursor_context_free(theme_);
#endif
}

xcb_cursor_t X11Cursors::cursor(const std::string& name) {
    const Shape& shape = shapeFor(name);
    // Names of one shape share its cursor.
    const std::string key = shape.themeNames.front();
    if (auto it = made_.find(key); it != made_.end()) return it->second;
    xcb_cursor_t made = 0;
#if VORN_XCB_CURSOR
    // Without a theme libxcb-cursor gives the cursor font's shape for the old X names itself, and
    // nothing for the newer ones.
    if (theme_)
        for (const char* themed : shape.themeNames)
            if ((made = xcb_cursor_load_cursor(theme_, themed)) != XCB_CURSOR_NONE) break;
#endif
    if (!made) {
        if (!font_) {
            font_ = xcb_generate_id(c_);
            xcb_open_font(c_, font_, 6, "cursor");
        }
        made = xcb_generate_id(c_);
        xcb_create_glyph_cursor(c_, made, font_, font_, shape.glyph, uint16_t(shape.glyph + 1), 0, 0, 0, 0xffff,
                                0xffff, 0xffff);
    }
    made_[key] = made;
    return made;
}

}  // namespace vorn
