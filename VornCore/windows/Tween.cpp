#include "VornCore/windows/Tween.h"

#include <algorithm>
#include <cmath>

namespace vorn {

double Tween::easeOut(double p) {
    const double rest = 1 - p;
    return 1 - rest * rest * rest * rest * rest;
}

double Tween::progress(double now) const {
    const double p = (now - start) / duration;
    if (std::isnan(p)) return 1;
    // A tick stamped before the start (a clock stepped back) holds the window at `from` instead of
    // flinging it the other way.
    return std::clamp(p, 0.0, 1.0);
}

bool Tween::finished(double now) const { return now >= start + duration || progress(now) >= 1; }

bool Tween::overdue(double now) const { return now - start > duration + 1; }

Tween::Step Tween::step(double now) const {
    if (finished(now)) return Step{Point{to.x, to.y}, sizeAtEnd, true};
    const double e = easeOut(progress(now));
    return Step{Point{from.x + e * (to.x - from.x), from.y + e * (to.y - from.y)}, false, false};
}

}  // namespace vorn
