/*
 * Turns colour components into luminances and luminances into ratios; both choices compare such
 * ratios, so they take luminances and not components.
 */
#include "VornCore/theme/Contrast.h"

#include <algorithm>
#include <cmath>

namespace vorn::Contrast {

namespace {
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
}  // namespace

double luminance(double r, double g, double b) {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double ratio(double a, double b) {
    double hi = std::max(a, b);
    double lo = std::min(a, b);
    // The 0.05 keeps the division defined for black: white on black gives 1.05 / 0.05 = 21.
    return (hi + 0.05) / (lo + 0.05);
}

bool prefersDark(double fill, double dark, double light, double floor) {
    double d = ratio(fill, dark);
    // Reaching the floor is enough: a fill of 0.176 gives 4.52 with ink 0 and 4.65 with ink 1, yet
    // dark wins at 4.5.
    if (d >= floor) return true;
    return d >= ratio(fill, light);
}

std::optional<size_t> pick(double fill, const std::vector<double>& accents, double floor) {
    std::optional<size_t> best;
    double bestRatio = 0;
    for (size_t i = 0; i < accents.size(); ++i) {
        double r = ratio(fill, accents[i]);
        if (r < floor) continue;
        if (!best || r > bestRatio) {
            best = i;
            bestRatio = r;
        }
    }
    return best;
}

}  // namespace vorn::Contrast
