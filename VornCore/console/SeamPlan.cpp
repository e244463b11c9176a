/*
 * Pure geometry plus one small history. notch places the rectangles around a gap, while
 * RidgeHistory collects frames that frameFor hands out by silhouette and ridgePoints can turn into
 * an outline.
 */
#include "VornCore/console/SeamPlan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn::SeamPlan {

Notch notch(std::optional<std::pair<double, double>> gap, bool hasColours, double o, double x, double top,
            double bottom) {
    Notch out;
    if (!gap || !(o > 0)) return out;
    auto [a, b] = *gap;
    double d = b - a;
    out.notch = true;
    out.notchFrame = Rect{x, a, o, d};
    if (!hasColours) return out;
    // For a gap of 300 to 326 with limits 100 and 500, ra is 200 and rb 174. The flows fill 100 to
    // 300 and 326 to 500, and the cuts lie just outside the limits, each 26 high.
    double ra = a - top, rb = bottom - b;
    out.flows = std::min(ra, rb) >= o;
    out.flowUp = Rect{x, top, o, std::max(ra, 0.0)};
    out.flowDown = Rect{x, b, o, std::max(rb, 0.0)};
    out.cutUp = Rect{x, top - d, o, d};
    out.cutDown = Rect{x, bottom, o, d};
    return out;
}

double barHeight(const std::vector<float>& bands, size_t i, bool hearing, double maxHeight) {
    double v = hearing && i < bands.size() ? bands[i] : 0;
    return std::max(v * maxHeight, 2.0);
}

bool RidgeHistory::tick(bool hearing, const std::vector<double>& bands) {
    if (!hearing && flat_) return false;
    frames_.push_back(hearing ? bands : std::vector<double>{});
    while (frames_.size() > depth) frames_.erase(frames_.begin());
    // Only a silent tick can make the history flat, and only once every kept value is below 0.01.
    // Seven silent ticks guarantee this, since by then just empty frames remain.
    bool silent = !hearing;
    for (const auto& f : frames_)
        for (double v : f)
            if (!(v < 0.01)) silent = false;
    flat_ = silent;
    return true;
}

std::vector<double> RidgeHistory::frameFor(size_t j) const {
    // Aligns the frames to the newest end: with three kept, j = 4 shows the first and j = 6 the
    // last. j must be below depth.
    long n = long(frames_.size()) - long(depth) + long(j);
    if (n < 0) return {};
    return frames_[size_t(n)];
}

std::array<Point, 32> ridgePoints(const std::vector<double>& frame, double shift, const Rect& rect) {
    std::array<Point, 32> points;
    for (int i = 0; i < 32; ++i) {
        int k = i < 16 ? 15 - i : i - 16;
        double m = -0.2;
        if (size_t(k) < frame.size() && frame[size_t(k)] >= 0) m = std::min(frame[size_t(k)], 1.0) - 0.2;
        double e = std::pow(std::sin(std::numbers::pi * i / 31), 0.8);
        // Level 0.6 leaves m = 0.4, half the range, and 0.5 to the power 1.5 is about 0.35. The
        // shift is reached in full once F is 0.2.
        double A = std::pow(std::max(m, 0.0) / 0.8, 1.5);
        double F = e * A * 0.9;
        points[size_t(i)] = Point{rect.x + shift * std::min(5 * F, 1.0) + F * (rect.w - shift), rect.y + rect.h * i / 31};
    }
    return points;
}

}  // namespace vorn::SeamPlan
