// Applications' own icons on the X11 desk: the pictures a client gives its windows (_NET_WM_ICON),
// the one that fits drawn at the size asked. A client that gives none keeps the workspace's plate.
#include <cairo.h>

#include <algorithm>

#include "Platform/x11/NetWmIcon.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

namespace {
constexpr uint32_t kIconWords = 1u << 20;  // as much of the property as is read (4 MB)
}  // namespace

std::optional<Image> X11Desk::applicationIcon(pid_t pid, int pixels) const {
    if (pixels <= 0) return std::nullopt;
    std::vector<uint32_t> windows;
    {
        std::lock_guard lock(mutex_);
        windows = appWindowsLocked(pid);
    }
    for (uint32_t window : windows) {
        auto property = x_->property(window, x_->atom("_NET_WM_ICON"), kIconWords);
        if (!property || property->format != 32) continue;
        const auto words = property->words();
        auto icon = x11::NetWmIcon::pick(words.data(), words.size(), uint32_t(pixels));
        if (!icon) continue;
        auto premultiplied = icon->premultiplied();
        cairo_surface_t* source = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(premultiplied.data()), CAIRO_FORMAT_ARGB32, int(icon->width),
            int(icon->height), int(icon->width) * 4);
        Bitmap out(pixels, pixels);
        cairo_t* cr = cairo_create(out.surface());
        // Fitted whole into the square, its own shape kept, in the middle.
        const double scale = std::min(double(pixels) / icon->width, double(pixels) / icon->height);
        cairo_translate(cr, (pixels - icon->width * scale) / 2, (pixels - icon->height * scale) / 2);
        cairo_scale(cr, scale, scale);
        // Its edges stay sharp when scaled up: the edge pixels continue up to the picture's bounds.
        cairo_rectangle(cr, 0, 0, icon->width, icon->height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(source);
        cairo_surface_flush(out.surface());
        return Image(out);
    }
    return std::nullopt;
}

}  // namespace vorn
