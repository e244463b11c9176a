/*
 * Names the usage providers and words the time left until a window resets, in the largest fitting
 * unit.
 */
#include "VornCore/instruments/AIUsage.h"

#include <cmath>

namespace vorn::AIUsage {

std::string_view rawValue(Provider provider) {
    switch (provider) {
        case Provider::claude: return "claude";
        case Provider::agy: return "agy";
        case Provider::grok: return "grok";
    }
    return "claude";
}

std::optional<std::string> Window::resetsIn(double now) const {
    if (!resetsAt) return std::nullopt;
    const double s = *resetsAt - now;
    if (s <= 0) return "resetting";
    // Minutes and hours round down, but 30 seconds still reads 1m.
    if (s < 3600) return "resets " + std::to_string(std::max<long long>(1, (long long)(s / 60))) + "m";
    if (s < 86400) return "resets " + std::to_string((long long)(s / 3600)) + "h";
    // Days round up: 90,000 seconds, or 25 hours, reads 2d.
    return "resets " + std::to_string((long long)std::ceil(s / 86400)) + "d";
}

}  // namespace vorn::AIUsage
