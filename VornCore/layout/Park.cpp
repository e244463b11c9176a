/*
 * Measures a frame's overlap with the visible area as a share of the frame's own area and holds
 * that against a fixed threshold.
 */
#include "VornCore/layout/Park.h"

#include <algorithm>

namespace vorn::Park {

double onScreenFraction(const Rect& frame, const Rect& visible) {
    const double area = frame.w * frame.h;
    if (!(area > 0)) return 0;
    // Without the floor at 0, a frame diagonally off screen would multiply two negative extents
    // into a positive overlap.
    const double w = std::max(0.0, std::min(frame.maxX(), visible.maxX()) - std::max(frame.x, visible.x));
    const double h = std::max(0.0, std::min(frame.maxY(), visible.maxY()) - std::max(frame.y, visible.y));
    return w * h / area;
}

bool hasDrifted(const Rect& frame, const Rect& visible) {
    return frame.w * frame.h > 0 && onScreenFraction(frame, visible) > driftThreshold;
}

}  // namespace vorn::Park
