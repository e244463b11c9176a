#pragma once
// The session strip's geometry: pill widths and places, the scroll offset that keeps the current
// pill in view, the add button after the last pill, the edge fade's stops, and the pill labels.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::StripArrangement {

inline constexpr double maxPillWidth = 240;

struct Result {
    double trackW = 0;
    std::vector<Rect> rects;  // in track coordinates
    double contentW = 0;
    double offset = 0;
    Rect addRect;  // in view coordinates
};

// A pill's label: "↑ " when outdated, the name, " · BLOCKED" while waiting.
std::string label(const std::string& name, const std::string& state, bool update);
// `labelWidths` are the measured label widths in pill order.
Result arrange(const std::vector<double>& labelWidths, int current, double offset, double viewWidth, double height);

// The edge fade's alphas at locations 0, 18/W, 1 − 18/W and 1; none when no mask is wanted.
struct Fade {
    double left = 1;
    double right = 1;
    double inner = 18;  // points from each edge where the fade ends
};
std::optional<Fade> fade(double trackW, double contentW, double offset);

// The scroll wheel's new offset; none when everything fits (the event passes on).
std::optional<double> wheel(double offset, double railW, double contentW, double deltaX, double deltaY);

}  // namespace vorn::StripArrangement
