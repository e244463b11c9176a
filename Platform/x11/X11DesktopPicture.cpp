// The desktop picture on the X11 desk, painted into the root's background pixmap.
#include "Platform/x11/X11DesktopPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/graphics/Image.h"

namespace vorn::x11 {

namespace {

// `picture` scaled to cover a `width` × `height` area (the overflow cropped evenly), as pixels the
// server takes for a depth of 24 (32 bits a pixel, the order of this machine, as cairo's RGB24).
Bitmap covering(const Bitmap& picture, int width, int height) {
    Bitmap out(width, height);
    cairo_t* cr = cairo_create(out.surface());
    const double scale = std::max(double(width) / picture.width(), double(height) / picture.height());
    cairo_translate(cr, (width - picture.width() * scale) / 2, (height - picture.height() * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());
    return out;
}

// Puts `pixels` at `at` of `pixmap`, in strips of rows that each fit one request.
void putPixels(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, uint8_t depth, const Bitmap& pixels,
               CGPoint at) {
    cairo_surface_t* s = pixels.surface();
    const int stride = cairo_image_surface_get_stride(s), width = pixels.width(), height = pixels.height();
    const uint8_t* data = cairo_image_surface_get_data(s);
    const size_t room = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsAtOnce = std::max(1, int(room / size_t(stride)));
    for (int row = 0; row < height; row += rowsAtOnce) {
        const int rows = std::min(rowsAtOnce, height - row);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width), uint16_t(rows), int16_t(at.x),
                      int16_t(at.y + row), 0, depth, uint32_t(stride * rows), data + size_t(row) * size_t(stride));
    }
}

}  // namespace

Result<void, std::string> X11DesktopPicture::set(uint32_t id, const std::string& path,
                                                 const std::map<uint32_t, CGRect>& frames) {
    auto shownOn = frames.find(id);
    if (shownOn == frames.end()) return unexpected("no display " + std::to_string(id));
    const CGRect area = shownOn->second;
    auto image = Image::load(path);
    if (!image) return unexpected("no readable picture at " + path + ": " + image.error());

    xcb_connection_t* c = x_.raw();
    xcb_screen_t* screen = x_.screen();
    if (screen->root_depth != 24) return unexpected("a root of depth " + std::to_string(screen->root_depth) + " takes no picture");
    const uint16_t width = screen->width_in_pixels, height = screen->height_in_pixels;

    std::lock_guard lock(mutex_);
    // A new pixmap when the screen changed size, with every display's picture painted again on it.
    std::vector<std::pair<CGRect, Bitmap>> paint;
    if (!pixmap_ || pixmapSize_ != CGSize{double(width), double(height)}) {
        xcb_pixmap_t made = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, made, x_.root(), width, height);
        if (pixmap_) xcb_free_pixmap(c, pixmap_);
        pixmap_ = made;
        pixmapSize_ = CGSize{double(width), double(height)};
        paint.push_back({CGRect(0, 0, width, height), Bitmap(1, 1)});  // black where no display is
        for (auto& [display, shown] : pictures_)
            if (display != id && frames.count(display))
                if (auto again = Image::load(shown)) paint.push_back({frames.at(display), again->bitmap()});
    }
    paint.push_back({area, image->bitmap()});
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap_, 0, nullptr);
    for (auto& [frame, picture] : paint)
        putPixels(c, pixmap_, gc, screen->root_depth, covering(picture, int(frame.width()), int(frame.height())),
                  frame.origin);
    xcb_free_gc(c, gc);
    pictures_[id] = path;

    const xcb_window_t root = x_.root();
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &pixmap_);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        x_.setWords(root, x_.atom(name), XCB_ATOM_PIXMAP, {pixmap_});
    x_.flush();
    return {};
}

std::string X11DesktopPicture::of(uint32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = pictures_.find(id);
    return it == pictures_.end() ? std::string() : it->second;
}

void X11DesktopPicture::drop() {
    std::lock_guard lock(mutex_);
    if (!pixmap_ || x_.broken()) return;
    // The pixmap goes with this connection: nobody may be pointed at it afterwards.
    const xcb_window_t root = x_.root();
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) xcb_delete_property(x_.raw(), root, x_.atom(name));
    xcb_free_pixmap(x_.raw(), pixmap_);
    pixmap_ = 0;
}

}  // namespace vorn::x11
