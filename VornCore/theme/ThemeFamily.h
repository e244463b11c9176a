#pragma once
// The two theme families. Each has palettes of its own and a console skin of its own.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

enum class ThemeFamily { dovar, dash };

namespace ThemeFamilies {
inline constexpr std::array<ThemeFamily, 2> allCases{ThemeFamily::dovar, ThemeFamily::dash};

// "VORN" and "DASH".
std::string rawValue(ThemeFamily family);
// Only the exact raw values.
std::optional<ThemeFamily> fromRaw(std::string_view raw);
// The lenient parser: "DOVAR" and "ST" stand for "VORN"; any case; no trimming.
std::optional<ThemeFamily> named(std::string_view text);
}  // namespace ThemeFamilies

}  // namespace vorn
