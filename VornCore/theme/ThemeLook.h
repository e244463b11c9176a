#pragma once
// The four looks the user chooses between: the VORN family, the DASH family, the cassette finish and
// the plain chrome.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/theme/ThemeFamily.h"

namespace vorn {

enum class ThemeLook { st, dash, cassette, plain };

namespace ThemeLooks {
inline constexpr std::array<ThemeLook, 4> allCases{ThemeLook::st, ThemeLook::dash, ThemeLook::cassette,
                                                   ThemeLook::plain};
// "ST", "DASH", "CASSETTE", "PLAIN".
std::string rawValue(ThemeLook look);
// Only the exact raw values.
std::optional<ThemeLook> fromRaw(std::string_view raw);
// The look in force: plain wins, then cassette, then the palette's family.
ThemeLook resolve(bool plain, bool cassette, ThemeFamily family);
}  // namespace ThemeLooks

}  // namespace vorn
