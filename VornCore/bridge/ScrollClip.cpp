/*
 * Stateless arithmetic for scrolling lists, counted in whole rows except for the thumb and the
 * wheel carry. The wheel function turns a movement into rows plus a remainder, and step adds those
 * rows to a section's offset with only a lower bound. The result has to pass through offset, which
 * applies the upper bound, before it is used to pick rows.
 */
#include "VornCore/bridge/ScrollClip.h"

#include <algorithm>
#include <cmath>

namespace vorn::ScrollClip {

int offset(int stored, int shown, int total, bool fromEnd, std::optional<int> keep, double sinceScroll) {
    const int maxOffset = total - shown;
    // When every row fits, maxOffset is zero or negative, so the limit to 0 has to come last.
    const int t = std::max(std::min(stored, maxOffset), 0);
    if (!keep || fromEnd || sinceScroll < kHoldSeconds) return t;
    if (t <= *keep && *keep < t + shown) return t;
    // The kept row becomes the first one shown, except near the end: 5 shown of 20 with row 18
    // kept gives 15.
    return std::max(std::min(*keep, maxOffset), 0);
}

std::optional<Rect> thumb(const Rect& rect, int shown, int total, int offset, bool fromEnd) {
    if (!(0 < shown && shown < total) || rect.h <= 8) return std::nullopt;
    const int maxOffset = total - shown;
    const int p = fromEnd ? maxOffset - offset : offset;
    // A 100-point list showing 10 of 40 rows gets a 25-point thumb; at offset 15 of 30 it starts
    // 37.5 points down.
    const double h = std::max(rect.h * shown / total, 10.0);
    const double y = rect.y + (rect.h - h) * std::max(p, 0) / std::max(maxOffset, 1);
    return Rect{rect.maxX() + 2, y, 3, h};
}

Wheel wheel(double dy, bool precise, double rowH, double carry) {
    const double total = (precise ? dy : dy * rowH) + carry;
    // Truncating towards zero treats both directions alike: with 22-point rows, 50 gives 2 rows
    // and carry 6, and -50 gives -2 and -6.
    const int rows = static_cast<int>(std::trunc(total / rowH));
    if (rows == 0) return {0, total};
    return {rows, total - rowH * rows};
}

int step(const Section& section, int rows) {
    if (!section.fromEnd) rows = -rows;
    return std::max(0, section.offset + rows);
}

bool hit(const Rect& rect, Point p) { return p.x >= rect.x && p.x < rect.maxX() && p.y >= rect.y && p.y < rect.maxY(); }

std::optional<std::string> innermost(const std::map<std::string, Section>& sections, Point p) {
    std::optional<std::string> best;
    double bestH = 0;
    for (const auto& [key, section] : sections) {
        if (section.rect.w <= 0 || section.rect.h <= 0 || !hit(section.rect, p)) continue;
        if (!best || section.rect.h < bestH) {
            best = key;
            bestH = section.rect.h;
        }
    }
    return best;
}

}  // namespace vorn::ScrollClip
