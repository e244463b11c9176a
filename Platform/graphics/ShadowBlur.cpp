/*
 * Approximates Gaussian blurs by averaging over a sliding box three times in each direction, on
 * planes of floats. blurSurface does this to all four channels of a surface in place. paintShadow
 * blurs only the alpha, on a plane widened by a margin, and uses the result as a mask for the
 * shadow colour. Pixels are read as 32-bit words with alpha in the top byte, so surfaces are
 * flushed before direct access and marked dirty after writing.
 */
#include "Platform/graphics/ShadowBlur.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <vector>

namespace vorn {

namespace {

// One horizontal or vertical box-blur pass over one channel's values.
void boxPass(std::vector<float>& buf, int w, int h, int radius, bool horizontal) {
    if (radius <= 0) return;
    std::vector<float> out(buf.size());
    int len = horizontal ? w : h, lines = horizontal ? h : w;
    float norm = 1.0f / (2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float {
            if (i < 0 || i >= len) return 0.f;
            return horizontal ? buf[line * w + i] : buf[i * w + line];
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += at(i);
        for (int i = 0; i < len; ++i) {
            (horizontal ? out[line * w + i] : out[i * w + line]) = sum * norm;
            // Adds the value entering the window and drops the one leaving it, so the cost does
            // not grow with the radius. This needs the original values, which is why results go to
            // `out`.
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
    buf.swap(out);
}

}  // namespace

// Surfaces that are not ARGB32 images, and sigmas below 0.5 or not finite, are left untouched.
// Sigma 2 gives a radius of (sqrt(17) - 1) / 2 = 1.56, rounded to 2.
void blurSurface(cairo_surface_t* surface, double sigmaPixels) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return;
    if (!std::isfinite(sigmaPixels) || sigmaPixels < 0.5) return;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (w <= 0 || h <= 0) return;
    // Three box passes of width 2r + 1 have the variance of a Gaussian of this sigma.
    const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigmaPixels * sigmaPixels + 1) - 1) / 2)));
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<float> plane(static_cast<size_t>(w) * h);
    // Takes one byte of the pixel at a time, alpha last. Premultiplied channels can be averaged
    // separately, since transparent pixels add no colour.
    for (int shift = 0; shift < 32; shift += 8) {
        for (int row = 0; row < h; ++row) {
            const auto* px = reinterpret_cast<const uint32_t*>(data + row * stride);
            for (int col = 0; col < w; ++col) plane[static_cast<size_t>(row) * w + col] = static_cast<float>((px[col] >> shift) & 0xFF);
        }
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(plane, w, h, radius, true);
            boxPass(plane, w, h, radius, false);
        }
        for (int row = 0; row < h; ++row) {
            auto* px = reinterpret_cast<uint32_t*>(data + row * stride);
            for (int col = 0; col < w; ++col) {
                const auto v = static_cast<uint32_t>(std::clamp(std::lround(plane[static_cast<size_t>(row) * w + col]), 0L, 255L));
                // Replaces only this channel's byte; channels still to come keep their original
                // values.
                px[col] = (px[col] & ~(0xFFu << shift)) | (v << shift);
            }
        }
    }
    // Rounding may leave a colour channel a step above its alpha; premultiplied pixels must not.
    for (int row = 0; row < h; ++row) {
        auto* px = reinterpret_cast<uint32_t*>(data + row * stride);
        for (int col = 0; col < w; ++col) {
            const uint32_t a = px[col] >> 24;
            uint32_t r = std::min((px[col] >> 16) & 0xFF, a), g = std::min((px[col] >> 8) & 0xFF, a), b = std::min(px[col] & 0xFF, a);
            px[col] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
}

void paintShadow(cairo_t* target, cairo_surface_t* source, double x, double y, double blurPixels, double dx, double dy,
                 const Color& color) {
    cairo_surface_flush(source);
    int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
    // Three box passes approximate a Gaussian of sigma = blur / 2; the margin holds the spread.
    int radius = std::max(0, static_cast<int>(std::lround(blurPixels / 2 * 0.85)));
    // Each pass spreads the alpha by `radius`, so three need three times that on every side. Blur
    // 10 gives 4.25, rounded to radius 4 and margin 12, and a source 20 wide gets a mask 44 wide.
    // Blur 0 gives no margin and a hard-edged shadow.
    int margin = radius * 3;
    int w = sw + 2 * margin, h = sh + 2 * margin;
    std::vector<float> alpha(static_cast<size_t>(w) * h, 0.f);
    const unsigned char* data = cairo_image_surface_get_data(source);
    int stride = cairo_image_surface_get_stride(source);
    for (int row = 0; row < sh; ++row) {
        const auto* px = reinterpret_cast<const uint32_t*>(data + row * stride);
        // Only alpha is taken, so the source's colours do not affect the shadow.
        for (int col = 0; col < sw; ++col) alpha[(row + margin) * w + col + margin] = static_cast<float>(px[col] >> 24);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, w, h, radius, true);
        boxPass(alpha, w, h, radius, false);
    }
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_flush(mask);
    unsigned char* md = cairo_image_surface_get_data(mask);
    // Rows of the mask may be padded, so they are stepped by the stride and not by `w`.
    int ms = cairo_image_surface_get_stride(mask);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            md[row * ms + col] = static_cast<unsigned char>(std::clamp(std::lround(alpha[row * w + col]), 0L, 255L));
    cairo_surface_mark_dirty(mask);

    cairo_save(target);
    // The position and offset are device pixels, so the target's own transform must not apply to
    // them.
    cairo_identity_matrix(target);
    cairo_set_source_rgba(target, color.red, color.green, color.blue, color.alpha);
    // Taking the margin off puts the source's top-left pixel at (x + dx, y + dy).
    cairo_mask_surface(target, mask, x - margin + dx, y - margin + dy);
    cairo_restore(target);
    cairo_surface_destroy(mask);
}

}  // namespace vorn
