#pragma once
// The two theme families. Each has palettes of its own and a console skin of its own.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/text/RawValue.h"

namespace vorn {

enum class ThemeFamily { dovar, dash };
inline constexpr RawCase<ThemeFamily> kThemeFamilyCases[]{{ThemeFamily::dovar, "VORN"}, {ThemeFamily::dash, "DASH"}};
constexpr std::span<const RawCase<ThemeFamily>> rawCases(ThemeFamily) { return kThemeFamilyCases; }

namespace ThemeFamilies {
// The lenient parser: "DOVAR" and "ST" stand for "VORN"; any case; no trimming.
std::optional<ThemeFamily> named(std::string_view text);
}  // namespace ThemeFamilies

}  // namespace vorn
