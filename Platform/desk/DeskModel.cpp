/*
 * Fixed tables between the desk model's enumerations and the numbers or words that stand for them:
 * window levels by key, and activation policies to and from their names.
 */
#include "Platform/desk/DeskModel.h"

namespace vorn {

int CGWindowLevelForKey(CGWindowLevelKey key) {
    switch (key) {
        case CGWindowLevelKey::Desktop: return -2147483623;
        case CGWindowLevelKey::DesktopIcon: return -2147483603;
        case CGWindowLevelKey::Normal: return 0;
        case CGWindowLevelKey::Floating: return 3;
        case CGWindowLevelKey::ModalPanel: return 8;
        case CGWindowLevelKey::Dock: return 20;
        case CGWindowLevelKey::MainMenu: return 24;
        case CGWindowLevelKey::Status: return 25;
        case CGWindowLevelKey::PopUpMenu: return 101;
        case CGWindowLevelKey::ScreenSaver: return 1000;
    }
    // The switch has a case for each key, so only a value cast from outside the enumeration gets
    // here, and it takes Normal's level.
    return 0;
}

const char* activationPolicyName(ActivationPolicy policy) {
    switch (policy) {
        case ActivationPolicy::Regular: return "regular";
        case ActivationPolicy::Accessory: return "accessory";
        case ActivationPolicy::Prohibited: return "prohibited";
    }
    return "regular";
}

// The match is exact and case-sensitive: "Regular" gives nullopt, not a default. The spellings
// must stay those of activationPolicyName, or a policy written out by name cannot be read back.
std::optional<ActivationPolicy> activationPolicyFromName(const std::string& name) {
    if (name == "regular") return ActivationPolicy::Regular;
    if (name == "accessory") return ActivationPolicy::Accessory;
    if (name == "prohibited") return ActivationPolicy::Prohibited;
    return std::nullopt;
}

}  // namespace vorn
