/*
 * Gives each key case its text and reads it back by searching the listed cases for an equal text.
 */
#include "VornCore/layout/RingNames.h"

#include <array>

namespace vorn::Ring {

std::string_view rawValue(ZireKey key) {
    switch (key) {
    case ZireKey::rightOption: return "right_option";
    case ZireKey::rightCommand: return "right_command";
    case ZireKey::rightControl: return "right_control";
    case ZireKey::fn: return "fn";
    case ZireKey::ctrlFn: return "ctrl_fn";
    case ZireKey::off: return "off";
    }
    return "off";
}

}  // namespace vorn::Ring

namespace vorn {

template <>
std::span<const Ring::ZireKey> allCases<Ring::ZireKey>() {
    using K = Ring::ZireKey;
    // Reading back searches only this list, so a case left out could be written but not read. The
    // array is static because the returned span only points at it.
    static constexpr std::array<K, 6> cases{K::rightOption, K::rightCommand, K::rightControl, K::fn, K::ctrlFn, K::off};
    return cases;
}

template <>
std::optional<Ring::ZireKey> fromRaw<Ring::ZireKey>(std::string_view raw) {
    return caseWithRawValue<Ring::ZireKey>(raw);
}

}  // namespace vorn
