/*
 * Sets a width or height above its limit to zero; the limits are shares of a size less its chrome.
 */
#include "VornCore/windows/PlausibilityCut.h"

namespace vorn::PlausibilityCut {

Limits limits(double width, double height, const Chrome& chrome) {
    // Width 1640 with a rail of 40 gives a limit of 480.
    return Limits{(width - chrome.rail) * 0.3, (height - chrome.bar - chrome.barGap) * 0.5};
}

Outcome cut(double width, double height, const Limits& limits) {
    Outcome out{false, true, width, height};
    if (width > limits.width) {
        out.width = 0;
        out.changed = true;
    }
    if (height > limits.height) {
        out.height = 0;
        out.changed = true;
    }
    // Cutting one dimension clears keep only if the other is also zero or less.
    if (out.changed && out.width <= 0 && out.height <= 0) out.keep = false;
    return out;
}

}  // namespace vorn::PlausibilityCut
