#include "VornCore/windows/ParkingCorner.h"

#include <algorithm>

#include "VornCore/layout/Park.h"

namespace vorn::ParkingCorner {
namespace {

// The area a window parked at `corner` can reach: a display-sized quadrant beyond that corner of
// the visible frame (a parked window is no larger than the display it belongs to).
Rect reach(Corner corner, const Rect& bounds, const Rect& visible) {
    const double w = bounds.w, h = bounds.h;
    const bool right = corner == Corner::bottomRight || corner == Corner::topRight;
    const bool bottom = corner == Corner::bottomRight || corner == Corner::bottomLeft;
    const double x = right ? visible.maxX() - 1 : visible.minX() + 1 - w;
    const double y = bottom ? visible.maxY() - 1 : visible.minY() + 1 - h;
    return Rect{x, y, w, h};
}

double overlap(const Rect& a, const Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.x, b.x);
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

Corner choose(const Rect& bounds, const Rect& visible, const std::vector<Rect>& others) {
    // The first corner in order that borders no display; surrounded on every side, the one whose
    // reach covers the least of the others.
    Corner best = Corner::bottomRight;
    double least = -1;
    for (Corner corner : {Corner::bottomRight, Corner::bottomLeft, Corner::topRight, Corner::topLeft}) {
        const Rect area = reach(corner, bounds, visible);
        double covered = 0;
        for (const Rect& o : others) covered += overlap(area, o);
        if (covered == 0) return corner;
        if (least < 0 || covered < least) {
            best = corner;
            least = covered;
        }
    }
    return best;
}

Point origin(Corner corner, const Rect& visible, double w, double h) {
    switch (corner) {
    case Corner::bottomRight: return Point{visible.maxX() - 1, visible.maxY() - 1};
    case Corner::bottomLeft: return Point{visible.minX() + 1 - w, visible.maxY() - 1};
    case Corner::topRight: return Point{visible.maxX() - 1, visible.minY() + 1 - h};
    case Corner::topLeft: return Point{visible.minX() + 1 - w, visible.minY() + 1 - h};
    }
    return Point{visible.maxX() - 1, visible.maxY() - 1};
}

double onScreenFraction(const Rect& frame, const std::vector<Rect>& visibles) {
    double sum = 0;
    for (const Rect& v : visibles) sum += Park::onScreenFraction(frame, v);
    return std::min(sum, 1.0);
}

bool hasDrifted(const Rect& frame, const std::vector<Rect>& visibles) {
    return frame.w * frame.h > 0 && onScreenFraction(frame, visibles) > Park::driftThreshold;
}

}  // namespace vorn::ParkingCorner
