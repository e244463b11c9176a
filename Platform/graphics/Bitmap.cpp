/*
 * Creates, reads, fills and encodes the pixels of a cairo image surface held by a shared pointer.
 * An empty pointer marks an invalid bitmap, which each method answers for itself: zero size, clear
 * pixels, no fill, or an error from the PNG methods. writePNG encodes through pngData before it
 * hands over the bytes.
 */
#include "Platform/graphics/Bitmap.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "Platform/files/AtomicFile.h"

namespace vorn {

Bitmap::Bitmap(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
    // Too large for cairo or for memory: no pixels at all, and every drawing into it does nothing.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure with an error surface, not null, so it is released here while
        // surface_ stays empty.
        cairo_surface_destroy(s);
        return;
    }
    surface_.reset(s, cairo_surface_destroy);
}

Bitmap Bitmap::adopt(cairo_surface_t* surface) {
    Bitmap b;
    b.surface_.reset(surface, cairo_surface_destroy);
    return b;
}

int Bitmap::width() const { return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0; }
int Bitmap::height() const { return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0; }

Color Bitmap::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height()) return Color::clear();
    // Cairo may still hold pending drawing, so it must be flushed before the memory is read
    // directly.
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    // An RGB24 surface (a video frame) leaves its top byte unused: every pixel is opaque.
    const bool opaque = cairo_image_surface_get_format(surface_.get()) == CAIRO_FORMAT_RGB24;
    double a = opaque ? 1.0 : ((v >> 24) & 0xff) / 255.0;
    if (a == 0) return Color::clear();
    // Undoes the premultiplication: a stored red of 64 with alpha 128 gives 0.5. The cap holds a
    // channel stored larger than its alpha at 1.
    auto ch = [a](uint32_t c) { return std::min(1.0, (c & 0xff) / 255.0 / a); };
    return {ch(v >> 16), ch(v >> 8), ch(v), a};
}

void Bitmap::fill(const Color& c) {
    if (!surface_) return;
    cairo_t* cr = cairo_create(surface_.get());
    // SOURCE replaces the old pixels, alpha included, so filling with a clear colour erases; the
    // default OVER would leave them unchanged.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
}

Result<std::string, std::string> Bitmap::pngData() const {
    if (!surface_) return unexpected(std::string("no bitmap to encode"));
    std::string out;
    // Cairo delivers the PNG in pieces. The lambda captures nothing so that it converts to a C
    // callback, and reaches the output through closure.
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_flush(surface_.get());
    cairo_status_t st = cairo_surface_write_to_png_stream(surface_.get(), write, &out);
    if (st != CAIRO_STATUS_SUCCESS) return unexpected(std::string("PNG encoding failed: ") + cairo_status_to_string(st));
    return out;
}

Result<void, std::string> Bitmap::writePNG(const std::string& path) const {
    auto data = pngData();
    // A failed encoding returns before the file at path is touched.
    if (!data) return unexpected(data.error());
    return writeFileAtomically(path, *data);
}

}  // namespace vorn
