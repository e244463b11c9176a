#pragma once
// The four looks the user chooses between: the VORN family, the DASH family, the cassette finish and
// the plain chrome.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/text/RawValue.h"
#include "VornCore/theme/ThemeFamily.h"

namespace vorn {

enum class ThemeLook { st, dash, cassette, plain };
inline constexpr RawCase<ThemeLook> kThemeLookCases[]{
    {ThemeLook::st, "ST"}, {ThemeLook::dash, "DASH"}, {ThemeLook::cassette, "CASSETTE"}, {ThemeLook::plain, "PLAIN"}};
constexpr std::span<const RawCase<ThemeLook>> rawCases(ThemeLook) { return kThemeLookCases; }

namespace ThemeLooks {
// The look in force: plain wins, then cassette, then the palette's family.
ThemeLook resolve(bool plain, bool cassette, ThemeFamily family);
}  // namespace ThemeLooks

}  // namespace vorn
