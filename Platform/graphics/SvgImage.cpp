/*
 * Renders SVG bytes into a bitmap image with librsvg. It parses the data, settles a size in
 * points, shrinks that to fit `maxSide`, and draws at `scale` pixels per point. Failures come back
 * as text instead of an image.
 */
#include "Platform/graphics/SvgImage.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"

namespace vorn::SvgImage {

Result<Image, std::string> decode(const std::string& bytes, double scale) {
    if (bytes.empty()) return tl::unexpected(std::string("the SVG picture is empty"));
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (!handle) {
        std::string text = error && error->message ? error->message : "not an SVG picture";
        if (error) g_error_free(error);
        return tl::unexpected("not an SVG picture: " + text);
    }
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || !(w > 0) || !(h > 0)) {
        // A picture with only a view box is drawn 300 points wide, its shape kept.
        gboolean hasViewBox = FALSE;
        RsvgRectangle box{};
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &box);
        w = 300;
        // A view box of 200 by 100 becomes 300 by 150; without a usable one the size is 300 by 150
        // as well.
        h = hasViewBox && box.width > 0 ? 300 * box.height / box.width : 150;
    }
    // The 1.0 means that pictures are never enlarged. One twice `maxSide` wide, and less high, is
    // halved in both directions.
    const double fit = std::min({1.0, maxSide / std::max(w, 1.0), maxSide / std::max(h, 1.0)});
    w = std::max(1.0, std::round(w * fit));
    h = std::max(1.0, std::round(h * fit));
    Bitmap pixels(static_cast<int>(w * scale), static_cast<int>(h * scale));
    bool drawn = false;
    if (pixels.isValid()) {
        GraphicsContext ctx(pixels, scale);
        RsvgRectangle viewport{0, 0, w, h};
        drawn = rsvg_handle_render_document(handle, ctx.cairo(), &viewport, &error);
    }
    // Released before the result is checked, so success and failure both free it; `error` is
    // separate and stays readable.
    g_object_unref(handle);
    if (!drawn) {
        // `error` is still null when the bitmap was not valid and nothing was rendered, hence the
        // fallback text.
        std::string text = error && error->message ? error->message : "could not be drawn";
        if (error) g_error_free(error);
        return tl::unexpected("the SVG picture " + text);
    }
    return Image(pixels, scale);
}

}  // namespace vorn::SvgImage
