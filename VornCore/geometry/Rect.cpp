/*
 * Insets rectangles and tests them against points and other rectangles, without changing the one
 * they are called on.
 */
#include "VornCore/geometry/Rect.h"

#include <algorithm>
#include <cmath>

namespace vorn {

Rect Rect::inset(double d) const {
    return inset(d, d, d, d);
}

Rect Rect::inset(double left, double top, double right, double bottom) const {
    // The corner moves in full even when the size stops at 0: w 10 inset by 8 and 8 gives x + 8
    // and w 0.
    return Rect{x + left, y + top, std::max(w - left - right, 0.0), std::max(h - top - bottom, 0.0)};
}

bool Rect::contains(Point p) const {
    return x <= p.x && p.x <= x + w && y <= p.y && p.y <= y + h;
}

bool Rect::intersects(const Rect& o) const {
    return x < o.x + o.w && x + w > o.x && y < o.y + o.h && y + h > o.y;
}

bool Rect::within(const Rect& o, double d) const {
    return std::abs(x - o.x) <= d && std::abs(y - o.y) <= d && std::abs(w - o.w) <= d && std::abs(h - o.h) <= d;
}

}  // namespace vorn
