#pragma once
// The animation level the user picks: at low the desk is still whenever nothing changes, at medium
// it animates for about ten seconds after a change and then settles, at high it never settles.
#include <optional>
#include <string_view>

#include "VornCore/text/RawValue.h"

namespace vorn {

enum class MotionLevel { low, medium, high };

inline constexpr RawCase<MotionLevel> kMotionLevelCases[]{
    {MotionLevel::low, "low"}, {MotionLevel::medium, "medium"}, {MotionLevel::high, "high"}};
constexpr std::span<const RawCase<MotionLevel>> rawCases(MotionLevel) { return kMotionLevelCases; }

// Any letter case, nothing trimmed: "low"/"lo", "medium"/"med"/"mid", "high"/"hi".
std::optional<MotionLevel> parseMotionLevel(std::string_view text);

// Seconds of quiet after which the desk settles; none at high.
std::optional<double> settleAfter(MotionLevel level);
bool shouldSettle(MotionLevel level, double sinceWake);
// The caption of the level's menu item.
std::string_view title(MotionLevel level);

}  // namespace vorn
