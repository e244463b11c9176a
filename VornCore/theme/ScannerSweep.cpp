/*
 * Builds the opacity table for one segment's there-and-back animation, and finds how far into its
 * period a start time falls.
 */
#include "VornCore/theme/ScannerSweep.h"

#include <cmath>

namespace vorn::ScannerSweep {

namespace {
constexpr double kFalloff = 1.0736133182683922;
}

std::vector<float> keyframes(int segment) {
    std::vector<float> values;
    values.reserve(kKeyframes);
    for (int i = 0; i < kKeyframes; ++i) {
        double u = i / 48.0;
        // p climbs from 0 to 1 at i = 24 and is back at 0 at i = 48, so the first and last
        // keyframes match and the loop joins without a jump.
        double p = u < 0.5 ? 2 * u : 1 - 2 * (u - 0.5);
        double head = 7 * p;
        double e = std::abs(segment - head);
        // The half segment around the head stays fully lit; at e = 1.5 the value is exp(-1 /
        // 1.0736), about 0.39.
        values.push_back(static_cast<float>(e < 0.5 ? 1.0 : std::exp(-(e - 0.5) / kFalloff)));
    }
    return values;
}

double phase(double now, double period) {
    // Written as a negated test so that a NaN period also gives 0.
    if (!(period > 0) || !std::isfinite(now)) return 0;
    return std::fmod(now, period);
}

}  // namespace vorn::ScannerSweep
