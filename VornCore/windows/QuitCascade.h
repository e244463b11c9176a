#pragma once
// Before the application quits, windows the user could not find again (parked on a hidden
// workspace, mostly off screen, or of unknown frame) are put back on their display in a cascade
// from the top-left corner of its visible frame. Pure rules: which window stays, and where the n-th
// window returned on a display goes.
#include <optional>

#include "VornCore/layout/Geometry.h"

namespace vorn::QuitCascade {

// Whether a window stays where it is: its frame is known with an area, at least half of it lies in
// the visible frame, and it is on the shown workspace (a float belongs to no workspace: only its
// visible share counts).
bool staysPut(const std::optional<Rect>& known, const Rect& visible, bool onShownWorkspace, bool floating);

// The frame of the `n`-th window (from 0) returned on a display: at least 480 × 320, at most the
// visible frame less 80, offset 26 points per step from 40 points inside, repeating every 10.
Rect placement(int n, const std::optional<Rect>& known, const Rect& visible);

}  // namespace vorn::QuitCascade
