#include "VornCore/theme/MotionLevel.h"

#include <array>
#include <string>

namespace vorn {

std::string_view rawValue(MotionLevel level) {
    switch (level) {
    case MotionLevel::low: return "low";
    case MotionLevel::medium: return "medium";
    case MotionLevel::high: return "high";
    }
    return "medium";
}

template <>
std::span<const MotionLevel> allCases<MotionLevel>() {
    static constexpr std::array<MotionLevel, 3> cases{MotionLevel::low, MotionLevel::medium, MotionLevel::high};
    return cases;
}

template <>
std::optional<MotionLevel> fromRaw<MotionLevel>(std::string_view raw) {
    return caseWithRawValue<MotionLevel>(raw);
}

std::optional<MotionLevel> parseMotionLevel(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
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
    return std::nullopt;
}

bool shouldSettle(MotionLevel level, double sinceWake) {
    auto after = settleAfter(level);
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
