#include "VornCore/theme/PowerUpPlan.h"

#include <algorithm>
#include <cmath>

namespace vorn::PowerUpPlan {

std::vector<double> delays(const std::vector<Point>& points, Point origin, bool reduceMotion, double span, double step) {
    std::vector<double> out(points.size(), 0.0);
    if (points.empty() || reduceMotion) return out;
    std::vector<double> d;
    d.reserve(points.size());
    for (const auto& p : points) {
        d.push_back(std::hypot(p.x - origin.x, p.y - origin.y));
        // A distance that is not a number has no place in the wave: everything lights at once.
        if (!std::isfinite(d.back())) return out;
    }
    double dmax = *std::max_element(d.begin(), d.end());
    if (!(dmax > 0) || !(step > 0)) return out;
    for (size_t i = 0; i < d.size(); ++i) out[i] = step * std::floor(span * (d[i] / dmax) / step);
    return out;
}

double tileCue(double span) { return span * 0.5; }

double total(double span) { return span + reveal; }

}  // namespace vorn::PowerUpPlan
