#include "VornCore/theme/ThemeLook.h"

namespace vorn::ThemeLooks {

std::string rawValue(ThemeLook look) {
    switch (look) {
        case ThemeLook::st: return "ST";
        case ThemeLook::dash: return "DASH";
        case ThemeLook::cassette: return "CASSETTE";
        case ThemeLook::plain: return "PLAIN";
    }
    return "ST";
}

std::optional<ThemeLook> fromRaw(std::string_view raw) {
    for (auto look : allCases)
        if (rawValue(look) == raw) return look;
    return std::nullopt;
}

ThemeLook resolve(bool plain, bool cassette, ThemeFamily family) {
    if (plain) return ThemeLook::plain;
    if (cassette) return ThemeLook::cassette;
    return family == ThemeFamily::dash ? ThemeLook::dash : ThemeLook::st;
}

}  // namespace vorn::ThemeLooks
