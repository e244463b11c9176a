#include "Platform/desk/ThermalState.h"

#include "Platform/desk/Desk.h"

namespace vorn {

NSProcessInfoThermalState processThermalState() {
    auto desk = Desk::current();
    return desk ? static_cast<NSProcessInfoThermalState>(desk->thermalState()) : NSProcessInfoThermalState::nominal;
}

std::optional<NSProcessInfoThermalState> thermalStateNamed(const std::string& name) {
    if (name == "nominal") return NSProcessInfoThermalState::nominal;
    if (name == "fair") return NSProcessInfoThermalState::fair;
    if (name == "serious") return NSProcessInfoThermalState::serious;
    if (name == "critical") return NSProcessInfoThermalState::critical;
    return std::nullopt;
}

}  // namespace vorn
