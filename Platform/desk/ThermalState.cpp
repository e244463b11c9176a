/*
 * Answers the thermal state from the installed capabilities, falling back to nominal when there
 * are none, and turns exact lower-case state names into values.
 */
#include "Platform/desk/ThermalState.h"

#include "Platform/desk/SystemCapabilities.h"

namespace vorn {

NSProcessInfoThermalState processThermalState() {
    auto system = SystemCapabilities::current();
    // The int is cast unchecked, so implementations must number states as the enum does: 2 becomes
    // serious.
    return system ? static_cast<NSProcessInfoThermalState>(system->thermalState()) : NSProcessInfoThermalState::nominal;
}

std::optional<NSProcessInfoThermalState> thermalStateNamed(const std::string& name) {
    if (name == "nominal") return NSProcessInfoThermalState::nominal;
    if (name == "fair") return NSProcessInfoThermalState::fair;
    if (name == "serious") return NSProcessInfoThermalState::serious;
    if (name == "critical") return NSProcessInfoThermalState::critical;
    return std::nullopt;
}

}  // namespace vorn
