#pragma once
// How much of a parked window has come back onto the screen. The windows of hidden workspaces are
// parked almost wholly off screen; one that shows more than a quarter of itself has been moved back.
#include "VornCore/layout/Geometry.h"

namespace vorn::Park {

inline constexpr double driftThreshold = 0.25;

// The share of the frame's area that lies inside `visible`, 0 to 1; 0 for a frame of no area.
double onScreenFraction(const Rect& frame, const Rect& visible);

// True when the frame has area and more than `driftThreshold` of it is on screen.
bool hasDrifted(const Rect& frame, const Rect& visible);

}  // namespace vorn::Park
