#include "VornCore/layout/RingNames.h"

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

std::optional<ZireKey> zireKeyFromRaw(std::string_view raw) {
    for (ZireKey key : kAllZireKeys) {
        if (rawValue(key) == raw) return key;
    }
    return std::nullopt;
}

}  // namespace vorn::Ring
