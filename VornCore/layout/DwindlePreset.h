#pragma once
// The four shapes a dwindle tree can be rebuilt into in one step.
#include <string_view>

#include "VornCore/text/RawValue.h"

namespace vorn {

enum class DwindlePreset { columns, rows, grid, mainStack };

inline constexpr RawCase<DwindlePreset> kDwindlePresetCases[]{{DwindlePreset::columns, "columns"},
                                                              {DwindlePreset::rows, "rows"},
                                                              {DwindlePreset::grid, "grid"},
                                                              {DwindlePreset::mainStack, "main-stack"}};
constexpr std::span<const RawCase<DwindlePreset>> rawCases(DwindlePreset) { return kDwindlePresetCases; }

// The text of the chrome's preset buttons: "COLUMNS", "ROWS", "2-COL GRID", "MAIN + STACK".
std::string_view label(DwindlePreset p);

}  // namespace vorn
