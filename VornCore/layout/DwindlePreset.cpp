#include "VornCore/layout/DwindlePreset.h"

#include <array>

namespace vorn {

namespace {

constexpr std::array<DwindlePreset, 4> kPresets = {DwindlePreset::columns, DwindlePreset::rows,
                                                   DwindlePreset::grid, DwindlePreset::mainStack};

}  // namespace

std::string_view rawValue(DwindlePreset p) {
    switch (p) {
        case DwindlePreset::columns: return "columns";
        case DwindlePreset::rows: return "rows";
        case DwindlePreset::grid: return "grid";
        case DwindlePreset::mainStack: return "main-stack";
    }
    return "columns";
}

template <>
std::optional<DwindlePreset> fromRaw<DwindlePreset>(std::string_view raw) {
    return caseWithRawValue<DwindlePreset>(raw);
}

template <>
std::span<const DwindlePreset> allCases<DwindlePreset>() {
    return kPresets;
}

std::string_view label(DwindlePreset p) {
    switch (p) {
        case DwindlePreset::columns: return "COLUMNS";
        case DwindlePreset::rows: return "ROWS";
        case DwindlePreset::grid: return "2-COL GRID";
        case DwindlePreset::mainStack: return "MAIN + STACK";
    }
    return "COLUMNS";
}

}  // namespace vorn
