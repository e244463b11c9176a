#pragma once
// The power-up wave's timing: when the desk starts, the chrome layers light up one after another
// in the order of their distance from one corner of the display. Delays are whole steps so that
// layers at similar distances light together.
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn::PowerUpPlan {

inline constexpr double step = 0.06;    // delays are whole multiples of this
inline constexpr double span = 1.8;     // the delay of the layer farthest from the origin
inline constexpr double reveal = 0.36;  // how long one layer's flicker lasts

// One delay per point, in order: the farthest point waits `span`, the others in proportion to
// their distance, rounded down to whole steps. All zero under Reduce Motion or when every point is
// at the origin.
std::vector<double> delays(const std::vector<Point>& points, Point origin, bool reduceMotion, double span = PowerUpPlan::span,
                           double step = PowerUpPlan::step);
// When the tiles start moving into place: half way through the wave.
double tileCue(double span = PowerUpPlan::span);
// When the last layer has finished its flicker.
double total(double span = PowerUpPlan::span);

}  // namespace vorn::PowerUpPlan
