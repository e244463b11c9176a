/*
 * Turns an arrangement's split lines into strips that can be grabbed, and finds the strip under a
 * point. The bars keep the order of the rails, and hit relies on the order of its list to settle
 * ties.
 */
#include "VornCore/windows/HandleBar.h"

#include <cmath>

namespace vorn {

std::vector<HandleBar> HandleBar::fromArrangement(const Arrangement& arrangement, double inner,
                                                  const std::string& display) {
    std::vector<HandleBar> out;
    // A bar is as wide as the gap it sits in; a gap that is not a positive number has no bars.
    if (!(inner > 0) || !std::isfinite(inner)) return out;
    for (const Rail& rail : arrangement.rails) {
        const bool horizontal = rail.isHorizontal();
        // A horizontal rail at y 400 from x 0 to 600 with inner 5 becomes a strip at y 395, 600
        // wide and 10 high.
        const Rect rect = horizontal ? Rect{rail.from.x, rail.from.y - inner, rail.to.x - rail.from.x, 2 * inner}
                                     : Rect{rail.from.x - inner, rail.from.y, 2 * inner, rail.to.y - rail.from.y};
        // A rail that runs backwards has a negative length and is dropped too, so rails must run
        // left to right or top to bottom.
        if (!(rect.w > 0 && rect.h > 0)) continue;
        out.push_back(HandleBar{rect, rail.tag, horizontal, display});
    }
    return out;
}

std::optional<HandleBar> HandleBar::hit(const std::vector<HandleBar>& bars, Point point) {
    const HandleBar* best = nullptr;
    double bestDistance = 0;
    for (const HandleBar& bar : bars) {
        // Negative insets enlarge the rectangle. Enlarged bars can overlap where splits meet, so
        // the first match is not enough and distances are compared.
        const Rect grown = bar.rect.insetBy(-hitSlop, -hitSlop);
        if (!grown.contains(point)) continue;
        const double distance =
            bar.horizontal ? std::abs(point.y - bar.rect.midY()) : std::abs(point.x - bar.rect.midX());
        if (!best || distance < bestDistance) {
            best = &bar;
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

bool HandleBar::shown(bool chromeOn, GapScale gapScale, bool plain) {
    return chromeOn && gapScale != GapScale::off && !plain;
}

}  // namespace vorn
