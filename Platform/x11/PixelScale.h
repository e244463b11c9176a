#pragma once
// Desk points and X pixels: on a high-resolution display (Xft.dpi above 96) a point takes more than
// one pixel. The window manager keeps the server's pixels; what it gives and takes is in points.
#include <cmath>

#include "Platform/graphics/Geometry.h"

namespace vorn::x11 {

struct PixelScale {
    double scale = 1;  // pixels per point

    CGPoint points(CGPoint p) const { return {p.x / scale, p.y / scale}; }
    CGRect points(const CGRect& r) const { return CGRect(r.minX() / scale, r.minY() / scale, r.width() / scale, r.height() / scale); }
    CGSize points(CGSize s) const { return {s.width / scale, s.height / scale}; }
    CGPoint pixels(CGPoint p) const { return {std::round(p.x * scale), std::round(p.y * scale)}; }
    CGSize pixels(CGSize s) const { return {std::round(s.width * scale), std::round(s.height * scale)}; }
    // Whole pixels: the edges round, so rectangles side by side in points stay side by side.
    CGRect pixels(const CGRect& r) const {
        const double x0 = std::round(r.minX() * scale), y0 = std::round(r.minY() * scale);
        const double x1 = std::round(r.maxX() * scale), y1 = std::round(r.maxY() * scale);
        return CGRect(x0, y0, x1 - x0, y1 - y0);
    }
};

}  // namespace vorn::x11
