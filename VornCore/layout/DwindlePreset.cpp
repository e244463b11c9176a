/*
 * Turns a dwindle preset into its fixed button text with one switch.
 */
#include "VornCore/layout/DwindlePreset.h"

#include <array>

namespace vorn {

std::string_view label(DwindlePreset p) {
    switch (p) {
        case DwindlePreset::columns: return "COLUMNS";
        case DwindlePreset::rows: return "ROWS";
        case DwindlePreset::grid: return "2-COL GRID";
        case DwindlePreset::mainStack: return "MAIN + STACK";
    }
    // Reached only by a value outside the enumerators.
    return "COLUMNS";
}

}  // namespace vorn
