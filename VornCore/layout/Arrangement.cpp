/*
 * Completes a layout pass by deriving the tile area and outer rail from the gaps and lengthening
 * the rails that touch the tile area's edge.
 */
#include "VornCore/layout/Arrangement.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {

namespace {

constexpr double kHorizontalTolerance = 0.001;
constexpr double kEdgeTolerance = 0.5;

bool near(double a, double b) {
    return std::abs(a - b) < kEdgeTolerance;
}

}  // namespace

bool Rail::isHorizontal() const {
    return std::abs(from.y - to.y) < kHorizontalTolerance;
}

Point Rail::mid() const {
    return Point{(from.x + to.x) * 0.5, (from.y + to.y) * 0.5};
}

Arrangement::Arrangement(Rect area_, Gaps gaps, FrameMap frames_, std::vector<Rail> rails_)
    : area(area_), tileArea(area_.inset(gaps.outer)), frames(std::move(frames_)), rails(std::move(rails_)) {
    const double half = gaps.outer * 0.5;
    outerRail = area.inset(half);
    // Only the coordinate along the rail moves. With an area starting at 0 and an outer gap of 10,
    // a horizontal rail starting at 10 is moved to 5; one starting at 300 stays.
    for (Rail& r : rails) {
        if (r.isHorizontal()) {
            if (near(r.from.x, tileArea.minX())) r.from.x -= half;
            if (near(r.to.x, tileArea.maxX())) r.to.x += half;
        } else {
            if (near(r.from.y, tileArea.minY())) r.from.y -= half;
            if (near(r.to.y, tileArea.maxY())) r.to.y += half;
        }
    }
}

}  // namespace vorn
