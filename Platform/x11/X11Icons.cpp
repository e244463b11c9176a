// Applications' icons on the X11 desk, drawn at the size asked.
#include "Platform/x11/X11Icons.h"

#include <cairo.h>

#include <algorithm>

#include "Platform/files/ReadOnlyFile.h"
#include "Platform/graphics/SvgImage.h"
#include "Platform/log/SystemLog.h"
#include "Platform/x11/NetWmIcon.h"

namespace vorn::x11 {

namespace {
constexpr uint32_t kIconWords = 1u << 20;  // as much of the property as is read (4 MB)
constexpr std::uint64_t kIconFileCap = 8 << 20;

// `source` (premultiplied ARGB, `width` × `height`) fitted whole into a square of `pixels`, its own
// shape kept, in the middle.
Image fitted(cairo_surface_t* source, int width, int height, int pixels) {
    Bitmap out(pixels, pixels);
    cairo_t* cr = cairo_create(out.surface());
    const double scale = std::min(double(pixels) / width, double(pixels) / height);
    cairo_translate(cr, (pixels - width * scale) / 2, (pixels - height * scale) / 2);
    cairo_scale(cr, scale, scale);
    // Its edges stay sharp when scaled up: the edge pixels continue up to the picture's bounds.
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());
    return Image(out);
}

// A PNG or SVG icon file drawn `pixels` a side; an SVG is drawn at that size, not scaled up.
std::optional<Image> iconFromFile(const std::string& path, int pixels) {
    Result<Image, std::string> picture = tl::unexpected(std::string());
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0) {
        auto bytes = ReadOnlyFile::readRegular(path, kIconFileCap);
        if (!bytes) return std::nullopt;
        picture = SvgImage::decode(*bytes, 1);
        if (picture && picture->bitmap().isValid()) {
            const int side = std::max(picture->bitmap().width(), picture->bitmap().height());
            if (side < pixels) picture = SvgImage::decode(*bytes, double(pixels) / side);
        }
    } else {
        picture = Image::load(path);
    }
    if (!picture || !picture->bitmap().isValid()) {
        SystemLog::warning("icon " + path + " could not be read: " + (picture ? "empty" : picture.error()));
        return std::nullopt;
    }
    const Bitmap& bitmap = picture->bitmap();
    return fitted(bitmap.surface(), bitmap.width(), bitmap.height(), pixels);
}
}  // namespace

std::optional<Image> X11Icons::icon(const std::vector<uint32_t>& windows, int pixels) const {
    if (pixels <= 0) return std::nullopt;
    for (uint32_t window : windows) {
        auto property = x_.property(window, x_.atom("_NET_WM_ICON"), kIconWords);
        if (!property || property->format != 32) continue;
        const auto words = property->words();
        auto icon = NetWmIcon::pick(words.data(), words.size(), uint32_t(pixels));
        if (!icon) continue;
        auto premultiplied = icon->premultiplied();
        cairo_surface_t* source = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(premultiplied.data()), CAIRO_FORMAT_ARGB32, int(icon->width),
            int(icon->height), int(icon->width) * 4);
        Image out = fitted(source, int(icon->width), int(icon->height), pixels);
        cairo_surface_destroy(source);
        return out;
    }
    // None of its windows draws one: its desktop entry's icon, found by the class of its windows.
    for (uint32_t window : windows) {
        auto wmClass = x_.property(window, XCB_ATOM_WM_CLASS, 256);
        if (!wmClass) continue;
        auto parts = wmClass->strings();
        if (parts.empty()) continue;
        if (auto file = desktop_.iconFile(parts[0], parts.size() > 1 ? parts[1] : "", pixels))
            return iconFromFile(*file, pixels);
        break;  // an application's windows share one class
    }
    return std::nullopt;
}

}  // namespace vorn::x11
