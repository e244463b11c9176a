/*
 * Converts hue, saturation and brightness to RGB by sixths of the colour circle, and mixes two
 * colours channel by channel.
 */
#include "VornCore/theme/SRGBColour.h"

#include <algorithm>
#include <cmath>

namespace vorn {

SRGBColour SRGBColour::hsb(double hue, double saturation, double brightness) {
    // Hue wraps instead of clamping: -0.25 and 1.75 both become 0.75.
    double h = hue - std::floor(hue);
    double s = std::clamp(saturation, 0.0, 1.0);
    double v = std::clamp(brightness, 0.0, 1.0);
    double scaled = h * 6.0;
    // A tiny negative hue can round to exactly 1 above; the remainder turns sector 6 back into 0.
    int sector = static_cast<int>(std::floor(scaled)) % 6;
    double f = scaled - std::floor(scaled);
    double p = v * (1 - s);
    double q = v * (1 - s * f);
    double t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

SRGBColour SRGBColour::blended(double fraction, const SRGBColour& other) const {
    // Clamping keeps the mix between both colours, alpha included.
    double f = std::clamp(fraction, 0.0, 1.0);
    auto mix = [f](double from, double to) { return from + (to - from) * f; };
    return {mix(r, other.r), mix(g, other.g), mix(b, other.b), mix(a, other.a)};
}

}  // namespace vorn
