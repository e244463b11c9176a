/*
 * Computes the rail's track and turns a pointer height in it into a scroll position, with the hit
 * test and the scroll target sharing one track geometry.
 */
#include "VornCore/agenttile/RailScroll.h"

#include <algorithm>

namespace vorn::RailScroll {

// For a strip of 40 and a height of 600 the top is 15 + 20 = 35 and the length 565, so the track
// ends at the rail's bottom.
Rect track(double width, double height, double stripHeight) {
    const double top = (stripHeight - barH) / 2 + 20;
    return {width - barH, top, barH, std::max(0.0, height - (stripHeight - barH) / 2 - 20)};
}

bool hits(double x, double y, double width, double height, double stripHeight) {
    const Rect t = track(width, height, stripHeight);
    return Rect{t.x - 6, t.y, t.w + 12, t.h}.contains({x, y});
}

double target(double y, double height, double stripHeight, double documentHeight, double visibleHeight) {
    const Rect t = track(0, height, stripHeight);
    double f = y - t.y;
    // A track shorter than one point is not divided by, which avoids a division by zero.
    if (t.h >= 1) f /= t.h;
    f = std::clamp(f, 0.0, 1.0);
    const double wanted = f * documentHeight - visibleHeight / 2;
    // Halfway down, a document of 1000 with 200 visible gives 500 - 100 = 400. A document shorter
    // than the view gives 0.
    return std::max(0.0, std::min(wanted, documentHeight - visibleHeight));
}

}  // namespace vorn::RailScroll
