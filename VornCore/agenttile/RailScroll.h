#pragma once
// The side rail's track and the transcript position a click or drag in it asks for: the point
// clicked becomes the centre of the visible part of the transcript.
#include "VornCore/geometry/Rect.h"

namespace vorn::RailScroll {

inline constexpr double barH = 10;

// The vertical track under the top bar, for a rail of `width` × `height` under a strip of
// `stripHeight`.
Rect track(double width, double height, double stripHeight);
// Whether a point hits the rail: the track widened by 6 points to each side.
bool hits(double x, double y, double width, double height, double stripHeight);
// The clip view's new top for a pointer at `y` in the rail.
double target(double y, double height, double stripHeight, double documentHeight, double visibleHeight);

}  // namespace vorn::RailScroll
