/*
 * Maps elapsed time to progress by solving the curve's x for its parameter and then taking y
 * there. The constructor keeps both control x values in 0…1, which makes x rise with the
 * parameter, and evaluate() relies on that for its bisection.
 */
#include "Platform/graphics/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// A non-finite coordinate falls back to the linear curve's; y is not clamped, so progress may
// overshoot 0…1.
TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    // The x of the control points must stay in 0…1 for the curve to be a function of time.
    : c1x_(std::clamp(std::isfinite(c1x) ? c1x : 0, 0.0, 1.0)), c1y_(std::isfinite(c1y) ? c1y : 0),
      c2x_(std::clamp(std::isfinite(c2x) ? c2x : 1, 0.0, 1.0)), c2y_(std::isfinite(c2y) ? c2y : 1) {}

TimingFunction TimingFunction::named(Name name) {
    switch (name) {
    case Name::linear: return {};
    case Name::easeIn: return {0.42, 0, 1, 1};
    case Name::easeOut: return {0, 0, 0.58, 1};
    case Name::easeInEaseOut: return {0.42, 0, 0.58, 1};
    case Name::systemDefault: return {0.25, 0.1, 0.25, 1};
    }
    return {};
}

void TimingFunction::controlPoints(double& c1x, double& c1y, double& c2x, double& c2y) const {
    c1x = c1x_; c1y = c1y_; c2x = c2x_; c2y = c2y_;
}

double TimingFunction::evaluate(double x) const {
    if (!std::isfinite(x)) return 0;
    x = std::clamp(x, 0.0, 1.0);
    // Control points on the diagonal make x and y the same polynomial.
    if (c1x_ == c1y_ && c2x_ == c2y_) return x;
    auto bez = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    auto dbez = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
    };
    // Newton steps, then bisection when the slope is too flat.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        double err = bez(c1x_, c2x_, s) - x;
        if (std::abs(err) < 1e-9) return bez(c1y_, c2y_, s);
        double d = dbez(c1x_, c2x_, s);
        if (std::abs(d) < 1e-6) break;
        // For easeIn at x = 0.5 the first step goes from 0.5 to 0.5 - 0.1575 / 1.185, about 0.367.
        s = std::clamp(s - err / d, 0.0, 1.0);
    }
    double lo = 0, hi = 1;
    s = x;
    for (int i = 0; i < 60; ++i) {
        double v = bez(c1x_, c2x_, s);
        if (std::abs(v - x) < 1e-10) break;
        // The root stays between lo and hi because x does not fall as s grows.
        if (v < x) lo = s;
        else hi = s;
        s = (lo + hi) / 2;
    }
    return bez(c1y_, c2y_, s);
}

}  // namespace vorn
