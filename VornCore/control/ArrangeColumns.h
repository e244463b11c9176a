#pragma once
// How `arrange` lays its tiled targets into the workspace's tree: the side windows dealt slot by slot
// as the master-centre layout fills its stacks, and, for a dwindle workspace given side lists, the
// other windows dealt to the shorter side to make three columns.
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn::ArrangeColumns {

// The right and left targets in slot order: slot m takes from the side the layout sends it to,
// falling back to the other side once that one is used up.
std::vector<WindowID> sides(const std::vector<WindowID>& right, const std::vector<WindowID>& left);

struct Columns {
    std::vector<WindowID> left;
    std::vector<WindowID> centre;
    std::vector<WindowID> right;
    bool operator==(const Columns&) const = default;
};
// Each other window goes to the right column while it is shorter than the left, else to the left.
Columns dealOthers(std::vector<WindowID> left, std::vector<WindowID> centre, std::vector<WindowID> right,
                   const std::vector<WindowID>& others);

}  // namespace vorn::ArrangeColumns
