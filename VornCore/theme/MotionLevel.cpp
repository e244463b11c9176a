/*
 * Turns a typed level into the enum and the enum into a settling time, which shouldSettle compares
 * with the seconds since the last wake.
 */
#include "VornCore/theme/MotionLevel.h"

#include <array>
#include <string>

#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::optional<MotionLevel> parseMotionLevel(std::string_view text) {
    // Folding once lets the comparisons below use lower-case literals; blanks are kept, so "low "
    // matches nothing.
    const std::string lower = UnicodeText::lower(text);
    if (lower == "low" || lower == "lo") return MotionLevel::low;
    if (lower == "medium" || lower == "med" || lower == "mid") return MotionLevel::medium;
    if (lower == "high" || lower == "hi") return MotionLevel::high;
    return std::nullopt;
}

std::optional<double> settleAfter(MotionLevel level) {
    switch (level) {
    case MotionLevel::low: return 0.0;
    case MotionLevel::medium: return 10.0;
    case MotionLevel::high: return std::nullopt;
    }
    // Reached only by a value outside the three enumerators.
    return std::nullopt;
}

bool shouldSettle(MotionLevel level, double sinceWake) {
    auto after = settleAfter(level);
    // An empty time means never settle. At low the time is 0, so sinceWake 0 already settles; at
    // medium 9.9 does not and 10 does.
    return after && sinceWake >= *after;
}

std::string_view title(MotionLevel level) {
    switch (level) {
    case MotionLevel::low: return "Low \u2014 still at rest; changes apply without looping motion";
    case MotionLevel::medium: return "Medium \u2014 animates ~10 s after a change, then settles";
    case MotionLevel::high: return "High \u2014 always in motion (costs the most WindowServer CPU)";
    }
    return {};
}

}  // namespace vorn
