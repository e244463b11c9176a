#pragma once
// One resize bar of the handles overlay: the strip of the gap along a split line between tiles, the
// split tag it moves and the display it lies on. The overlay draws them, the bar event tap drags
// them and mouse focus asks which one lies under the pointer. Frames are in desk coordinates (top
// left origin, y downwards, points).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/layout/Arrangement.h"

namespace vorn {

struct HandleBar {
    Rect rect;
    std::int64_t tag = 0;     // the split the bar moves (Rail::tag)
    bool horizontal = false;  // separates tiles stacked one above the other; dragged up and down
    std::string display;      // the display's key

    // How far outside its rectangle a point still takes a bar.
    static constexpr double hitSlop = 6;

    // The bars of an arrangement's rails, in rail order: each rail widened by `inner` on both sides
    // of its line. Gaps off (inner 0) give none; so does a rail of no length.
    static std::vector<HandleBar> fromArrangement(const Arrangement& arrangement, double inner,
                                                  const std::string& display);
    // The bar under `point`: of the bars within `hitSlop` of it, the one whose centre line is
    // nearest; a tie keeps the earlier bar.
    static std::optional<HandleBar> hit(const std::vector<HandleBar>& bars, Point point);

    // Whether the chrome pass shows the bars: while the chrome is on, the gaps are not off and the
    // plain look is off (the cassette look keeps them, unlike the rails).
    static bool shown(bool chromeOn, GapScale gapScale, bool plain);

    bool operator==(const HandleBar&) const = default;
};

}  // namespace vorn
