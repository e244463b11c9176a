/*
 * Works out the strip's layout as plain numbers. Each function depends only on its arguments, so
 * the scroll offset lives with the caller: it goes into arrange, fade or wheel, and arrange and
 * wheel hand back a new one clamped to the content.
 */
#include "VornCore/agenttile/StripArrangement.h"

#include <algorithm>
#include <cmath>

namespace vorn::StripArrangement {

std::string label(const std::string& name, const std::string& state, bool update) {
    return (update ? "↑ " : "") + name + (state == "waiting" ? " · BLOCKED" : "");
}

Result arrange(const std::vector<double>& labelWidths, int current, double offset, double viewWidth, double height) {
    Result r;
    r.trackW = std::max(0.0, viewWidth - 31 - 8 - 44);
    double x = 0;
    for (double lw : labelWidths) {
        const double w = std::min(lw + 34, maxPillWidth);
        r.rects.push_back({x, 0, w, height});
        x += w + 6;
    }
    // Each pill adds a gap of 6 after itself; the last gap is taken off, and an empty strip gives
    // 0 rather than −6.
    r.contentW = std::max(0.0, x - 6);
    r.offset = offset;
    if (current >= 0 && static_cast<std::size_t>(current) < r.rects.size()) {
        const Rect& c = r.rects[static_cast<std::size_t>(current)];
        if (c.minX() < r.offset) r.offset = c.minX();
        // With a track of 200 and a current pill from 140 to 274, an offset of 0 becomes 74. This
        // check runs second, so a pill wider than the track shows its right end.
        if (c.maxX() - r.offset > r.trackW) r.offset = c.maxX() - r.trackW;
    }
    r.offset = std::max(0.0, std::min(r.offset, std::max(0.0, r.contentW - r.trackW)));
    r.addRect = {std::min(r.trackW + 8, x), 0, 31, height};
    return r;
}

std::optional<Fade> fade(double trackW, double contentW, double offset) {
    if (!(trackW > 60 && trackW + 1 < contentW)) return std::nullopt;
    return Fade{offset > 1 ? 0.0 : 1.0, offset < contentW - trackW - 1 ? 0.0 : 1.0, 18};
}

std::optional<double> wheel(double offset, double railW, double contentW, double deltaX, double deltaY) {
    if (!(railW < contentW)) return std::nullopt;
    const double delta = std::abs(deltaX) > std::abs(deltaY) ? deltaX : deltaY;
    return std::max(0.0, std::min(contentW - railW, offset - delta));
}

}  // namespace vorn::StripArrangement
