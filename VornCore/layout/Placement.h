#pragma once
// Where a new window goes in a dwindle tree, which window trades places with one that refuses its
// slot, whether a window's minimum width forces it into the master-centre column, and where a
// window that fits no slot floats.
#include <map>
#include <optional>
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn::Placement {

struct MinSize {
    double w = 0;
    double h = 0;
    bool operator==(const MinSize&) const = default;
};

// `slots`: for each window already in the tree, the frame a new window would get beside it. Picks the
// window to insert next to: among the slots that meet the minimums (all slots when none does), the
// tallest for a `tall` window, else the focused window, else the largest; ties go to the larger area,
// then to the lower identifier.
std::optional<WindowID> chooseTarget(const FrameMap& slots, std::optional<WindowID> focused, std::optional<double> minW,
                                     std::optional<double> minH, bool tall);

// The window to swap with `refusing`, which needs `needW` × `needH` (0 for a dimension that fits) and
// now holds `slot`: the tightest other slot that fits the need within a point, whose window (when its
// minimum size is known) fits into `slot` within a point. Ties go to the lower identifier.
std::optional<WindowID> swapCandidate(WindowID refusing, double needW, double needH, const Rect& slot,
                                      const FrameMap& slots, const std::map<WindowID, MinSize>& mins);

// True when a window whose minimum width exceeds a side column by more than a point.
bool needsCentre(double sideWidth, std::optional<double> minWidth);

// The frame of a window floated over the middle of `visible` at `width` × `height` (each capped at
// the visible frame, the origin rounded and kept inside it). It lies above the floats already there
// and would hide their title bars: while it overlaps another's title-bar strip (`step` high), it
// moves down and right by `step`, so that every title bar stays in sight. Once the bottom edge stops
// the steps down, it moves on only while another float's origin lies within half a `step` of its
// own; when the visible frame stops the steps, the last place is taken.
Rect centredFloat(const Rect& visible, double width, double height, const std::vector<Rect>& others, double step);

}  // namespace vorn::Placement
