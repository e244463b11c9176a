#pragma once
// What the rails window paints around the tiles of one layout result, as plain geometry in desk
// coordinates: capsules along the split lines, bars of coloured segments inside the long ones and
// along three edges of the outer gap, and the mask whose holes are the windows' rounded frames.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "VornCore/layout/Arrangement.h"
#include "VornCore/layout/Geometry.h"

namespace vorn::RailPlan {

inline constexpr std::array<double, 5> kWeights = {0.3, 0.08, 0.24, 0.12, 0.26};
inline constexpr std::array<int, 12> kColourIndex = {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4};
inline constexpr int kColours = 5;
inline constexpr double kDefaultRadius = 20;

struct Segment {
    Rect rect;
    int colour = 0;  // 0 the tone, 1 to 4 an accent
    bool operator==(const Segment&) const = default;
};

// A rounded rectangle; the corner is already at most half the shorter side.
struct RoundedRect {
    Rect rect;
    double corner = 0;
    bool operator==(const RoundedRect&) const = default;
};

struct Painting {
    std::vector<RoundedRect> capsules;
    std::vector<Rect> barRects;
    std::array<std::vector<Rect>, kColours> segments;
    Rect maskOuter;                  // the tiling area grown by 6 points
    std::vector<RoundedRect> holes;  // the windows, or the empty desk
};

// Cuts a bar into groups of five segments with 4-point gaps, along its height when vertical. A
// negative seed counts as its distance below zero.
std::vector<Segment> segments(const Rect& bar, std::int64_t seed, bool vertical);

// The painting of one layout result. `radii` are corner radii by window; missing windows get 20.
Painting plan(const Arrangement& arrangement, Gaps gaps, const std::map<WindowID, double>& radii);

// A corner that fits: at least 0 and at most half of the rectangle's shorter side.
double fittedCorner(const Rect& r, double corner);

// The accent order after `offset` cycles: which of the four base accents each segment colour 1 to 4
// shows.
std::array<int, 4> accentOrder(int offset);

}  // namespace vorn::RailPlan
