#pragma once
// The four shapes a dwindle tree can be rebuilt into in one step.
#include <string_view>

#include "VornCore/layout/RawValue.h"

namespace vorn {

enum class DwindlePreset { columns, rows, grid, mainStack };

// "columns", "rows", "grid", "main-stack".
std::string_view rawValue(DwindlePreset p);
template <>
std::optional<DwindlePreset> fromRaw<DwindlePreset>(std::string_view raw);
template <>
std::span<const DwindlePreset> allCases<DwindlePreset>();

// The text of the chrome's preset buttons: "COLUMNS", "ROWS", "2-COL GRID", "MAIN + STACK".
std::string_view label(DwindlePreset p);

}  // namespace vorn
