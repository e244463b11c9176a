/*
 * Turns a gap level into real gaps and a tile's box into the frame its window gets. The level is a
 * plain value that cycle changes in place, and the other functions only read their arguments, so
 * nothing is kept between calls.
 */
#include "VornCore/layout/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn {

namespace {

// How close an edge must be to the container's edge to count as touching it.
constexpr double kEdgeTolerance = 0.5;

}  // namespace

void cycle(GapScale& s) {
    switch (s) {
        case GapScale::full: s = GapScale::half; break;
        case GapScale::half: s = GapScale::off; break;
        case GapScale::off: s = GapScale::full; break;
    }
}

bool railsVisible(GapScale s) {
    return s != GapScale::off;
}

std::string_view suffix(GapScale s) {
    switch (s) {
        case GapScale::full: return "";
        case GapScale::half: return " \u00B7HALF";
        case GapScale::off: return " \u00B7NOGAP";
    }
    return "";
}

Gaps applied(GapScale s, double inner, double outer) {
    switch (s) {
        case GapScale::full: return Gaps{inner, outer};
        case GapScale::half: return Gaps{inner * 0.5, outer * 0.5};
        case GapScale::off: return Gaps::zero();
    }
    return Gaps{inner, outer};
}

// The left and top losses move the origin, the right and bottom ones only the size. With inner 5,
// a box from 0 to 400 in a container from 0 to 1000 keeps its left edge and ends at 395.
Rect applyInnerGap(const Rect& r, const Rect& c, double inner) {
    auto loss = [inner](double edge, double containerEdge) {
        return std::abs(edge - containerEdge) < kEdgeTolerance ? 0.0 : inner;
    };
    const double left = loss(r.x, c.x);
    const double right = loss(r.x + r.w, c.x + c.w);
    const double top = loss(r.y, c.y);
    const double bottom = loss(r.y + r.h, c.y + c.h);
    return r.inset(left, top, right, bottom);
}

}  // namespace vorn
