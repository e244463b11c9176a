#include "VornCore/text/WholeNumberText.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace vorn {

std::string wholeNumberText(double value) {
    // Below 2^53 every whole double is exact, and the default rounding of nearbyint is to the even
    // neighbour, as the float format rounds; beyond that (and for nan and inf) the format itself.
    if (!(std::abs(value) < 1e15)) return fmt::format("{:.0f}", value);
    const double whole = std::nearbyint(value);
    if (whole == 0 && std::signbit(value)) return "-0";
    return fmt::format_int(static_cast<int64_t>(whole)).str();
}

}  // namespace vorn
