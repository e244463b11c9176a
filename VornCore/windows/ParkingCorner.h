#pragma once
// Where a display keeps the windows of its hidden workspaces. A parked window keeps its size and
// shows only a one-point sliver inside one corner of the display's visible frame; the rest of it
// lies beyond that corner. The corner is the bottom-right one unless another display lies beyond
// it (a parked window would cover that display's tiles); then the first of bottom-left, top-right
// and top-left that borders no display (surrounded, the one that covers the least of the others).
// Every operation that parks windows takes its origin here.
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn::ParkingCorner {

enum class Corner { bottomRight, bottomLeft, topRight, topLeft };

// The display's parking corner, given its whole and visible frames and the whole frames of the
// other displays (top-left desk coordinates).
Corner choose(const Rect& bounds, const Rect& visible, const std::vector<Rect>& others);

// The top-left origin of a window of size `w` × `h` parked at `corner` of `visible`: one point of
// the window overlaps the visible frame.
Point origin(Corner corner, const Rect& visible, double w, double h);

// The share (0 to 1) of the frame's area that lies inside any of the visible frames; 0 for a frame
// of no area. A parked window that covers a neighbouring display counts as on screen.
double onScreenFraction(const Rect& frame, const std::vector<Rect>& visibles);

// More than a quarter of the window is on some display: it drifted back from its parking place.
bool hasDrifted(const Rect& frame, const std::vector<Rect>& visibles);

}  // namespace vorn::ParkingCorner
