#pragma once
// Where a new window goes in a dwindle tree, which window trades places with one that refuses its
// slot, and whether a window's minimum width forces it into the master-centre column.
#include <map>
#include <optional>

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

}  // namespace vorn::Placement
