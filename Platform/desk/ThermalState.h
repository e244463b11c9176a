#pragma once
// The system's thermal state (ProcessInfo.thermalState) as the desk reports it: nominal unless the
// desk file's "thermalState" or the driver's `thermal` command says otherwise.
#include <optional>
#include <string>

namespace vorn {

enum class NSProcessInfoThermalState { nominal = 0, fair = 1, serious = 2, critical = 3 };

NSProcessInfoThermalState processThermalState();

// "nominal", "fair", "serious", "critical"; none for any other text.
std::optional<NSProcessInfoThermalState> thermalStateNamed(const std::string& name);

}  // namespace vorn
