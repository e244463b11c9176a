/*
 * Turns a stamp in seconds into a short age against `now`: a dash without a stamp, NOW below one
 * minute, then whole minutes, hours up to 47H, and days.
 */
#include <algorithm>
#include <cmath>

#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn::Cloudflare {

std::string ago(std::optional<double> stamp, double now) {
    if (!stamp) return "\u2014";
    const double minutes = std::trunc((now - *stamp) / 60);
    if (!(minutes >= 1)) return "NOW";
    const auto m = int64_t(std::min(minutes, 9e15));  // keeps the conversion defined for absurd stamps
    if (m <= 59) return std::to_string(m) + "M";
    if (m <= 2879) return std::to_string(m / 60) + "H";
    return std::to_string(m / 1440) + "D";
}

}  // namespace vorn::Cloudflare
