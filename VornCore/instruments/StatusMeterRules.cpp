/*
 * Computes the shape and motion of a stack of bars mirrored about its centre. A bar's distance
 * from the middle drives its width, wave and flash delay. Both width and wave take the span and
 * full width as arguments, so they need the same values to agree on which bars are working. States
 * are matched by exact text.
 */
#include "VornCore/instruments/StatusMeterRules.h"

#include <algorithm>
#include <cmath>

namespace vorn::StatusMeterRules {

int barCount(double height) {
    if (!(height > 0)) return 0;
    // The last bar needs no gap after it, so n bars take 7n − 3: a height of 25 gives 28 / 7 = 4.
    return std::max(0, int(std::floor((height + 3) / 7)));
}

double mid(int n) { return (n - 1) / 2.0; }

double distance(int i, int n) { return std::fabs(i - mid(n)); }

double unit(int i, int n) { return distance(i, n) / std::max(mid(n), 1.0); }

double full(double viewWidth) { return std::max(viewWidth - 4, 4.0); }

int span(const std::string& state, int run, int n) {
    if (state != "working") return 0;
    int half = n >= 2 ? n / 2 : 1;
    // The reach grows from a quarter of the half-height to all of it at a run of 19.5. With n = 20
    // and run = 13 it is 0.75 × 10, cut to 7.
    double f = std::min(std::max(run, 0) / 26.0 + 0.25, 1.0) * half;
    return std::max(int(f), 2);
}

double width(const std::string& state, int i, int n, int span, double full) {
    double d = distance(i, n), u = unit(i, n);
    if (state == "working") return d <= span ? 0.35 * full : 3;
    if (state == "waiting") return (0.85 - 0.45 * u) * full;
    if (state == "exited") return 0.55 * full;
    if (state == "shell") return 0.4 * full;
    return d < 1.5 ? 6 : 3;
}

Shade shade(double u) {
    if (u < 0.3) return Shade{true, (1 - u / 0.3) * 0.25};
    return Shade{false, (u - 0.3) * 0.4};
}

std::optional<Wave> wave(const std::string& state, int i, int n, int span, double full, double now, bool reduceMotion) {
    if (reduceMotion) return std::nullopt;
    double d = distance(i, n);
    if (state == "working" && d <= span) {
        Wave w;
        w.from = 0.3 * full;
        w.to = (1 - 0.5 * d / std::max(double(span), 1.0)) * full;
        w.duration = period;
        // A full cycle is out and back, hence twice the period. Subtracting step × d makes outer
        // bars lag, and fmod keeps the sign of its dividend, so a negative offset is lifted by one
        // cycle.
        w.timeOffset = std::fmod(now - step * d, 2 * period);
        if (w.timeOffset < 0) w.timeOffset += 2 * period;
        return w;
    }
    if (state == "shell" && d <= 2) {
        Wave w;
        w.from = 0.3 * full;
        w.to = 0.5 * full;
        w.duration = 1.2;
        w.timeOffset = std::fmod(now - 0.12 * d, 2.4);
        if (w.timeOffset < 0) w.timeOffset += 2.4;
        w.easeInOut = false;
        return w;
    }
    return std::nullopt;
}

double flashDelay(int i, int n) { return 0.25 + (1 - unit(i, n)) * 0.6; }

}  // namespace vorn::StatusMeterRules
