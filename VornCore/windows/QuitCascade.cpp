/*
 * Judges and places windows from the rectangles passed in alone, so the caller keeps the running
 * count n.
 */
#include "VornCore/windows/QuitCascade.h"

#include <algorithm>

#include "VornCore/layout/Park.h"

namespace vorn::QuitCascade {

bool staysPut(const std::optional<Rect>& known, const Rect& visible, bool onShownWorkspace, bool floating) {
    if (!known || !(known->w > 0 && known->h > 0)) return false;
    if (!floating && !onShownWorkspace) return false;
    return Park::onScreenFraction(*known, visible) >= 0.5;
}

Rect placement(int n, const std::optional<Rect>& known, const Rect& visible) {
    // The outer min lets the display win over the 480 floor: a visible width of 500 gives 420.
    const double w = std::min(std::max(known ? known->w : 0.0, 480.0), visible.w - 80);
    const double h = std::min(std::max(known ? known->h : 0.0, 320.0), visible.h - 80);
    const double step = (n % 10) * 26.0;
    return Rect{visible.x + 40 + step, visible.y + 40 + step, w, h};
}

}  // namespace vorn::QuitCascade
