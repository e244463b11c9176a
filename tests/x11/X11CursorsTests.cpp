// Pointer shapes on a real X server: with a cursor theme the shapes are the theme's (soft-edged ARGB
// pictures), without one they come from the X cursor font (two colours, hard edges), and each kit
// name gets a shape of its own either way.
#include <xcb/xfixes.h>

#include <set>

#include "Platform/x11/X11Cursors.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

using X11CursorShapes = X11DeskTest;

struct CursorImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // ARGB
    bool softEdged() const {
        for (uint32_t p : pixels)
            if ((p >> 24) != 0 && (p >> 24) != 0xff) return true;
        return false;
    }
};

TEST_F(X11CursorShapes, ShapesComeFromTheThemeAndElseFromTheCursorFont) {
    auto* version = xcb_xfixes_query_version_reply(own_, xcb_xfixes_query_version(own_, 4, 0), nullptr);
    ASSERT_TRUE(version) << "the server has no XFixes to read the pointer's picture";
    std::free(version);
    // A window under the pointer shows the shape it is given.
    xcb_window_t window = xcb_generate_id(own_);
    xcb_create_window(own_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 300, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(own_, window);
    xcb_warp_pointer(own_, XCB_NONE, root_, 0, 0, 0, 0, 150, 150);
    xcb_flush(own_);
    ASSERT_TRUE(within(10, [&] { return viewable(window); }));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own_)).data;
    auto shown = [&](xcb_cursor_t cursor) {
        xcb_change_window_attributes(own_, window, XCB_CW_CURSOR, &cursor);
        CursorImage image;
        if (auto* r = xcb_xfixes_get_cursor_image_reply(own_, xcb_xfixes_get_cursor_image(own_), nullptr)) {
            image.width = r->width;
            image.height = r->height;
            uint32_t* px = xcb_xfixes_get_cursor_image_cursor_image(r);
            image.pixels.assign(px, px + r->width * r->height);
            std::free(r);
        }
        return image;
    };

    TempDir noThemes("vorn-x11-cursors");
    struct Case {
        const char* name;
        std::string path;  // where cursor themes are looked for
        bool themed;
    };
    for (const auto& c : std::vector<Case>{{"the installed themes", "/usr/share/icons", true},
                                           {"no theme anywhere", noThemes.path(), false}}) {
        SCOPED_TRACE(c.name);
        ScopedEnv path("XCURSOR_PATH", c.path);
        ScopedEnv theme("XCURSOR_THEME", std::nullopt);
        X11Cursors cursors(own_, screen);
        std::set<std::vector<uint32_t>> pictures;
        for (const char* name : {"arrow", "pointingHand", "iBeam", "resizeLeftRight", "operationNotAllowed"}) {
            CursorImage image = shown(cursors.cursor(name));
            ASSERT_GT(image.width, 0) << name;
            EXPECT_EQ(image.softEdged(), c.themed) << name;
            pictures.insert(image.pixels);
            // The same name is the same shape, made once.
            EXPECT_EQ(cursors.cursor(name), cursors.cursor(name)) << name;
        }
        EXPECT_EQ(pictures.size(), 5u) << "every name has a shape of its own";
        EXPECT_EQ(cursors.cursor("no such name"), cursors.cursor("arrow"));
        // The window lets go of the shapes before they are freed.
        uint32_t none = XCB_NONE;
        xcb_change_window_attributes(own_, window, XCB_CW_CURSOR, &none);
    }
    xcb_destroy_window(own_, window);
    xcb_flush(own_);
}

}  // namespace
}  // namespace vorn::test
