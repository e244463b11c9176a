#pragma once
// Where the master-centre layout pass draws the windows of a workspace on a tile of a given width:
// the centre (the masters, and every window on a narrow tile) and the two stacks (the side windows
// dealt to both, or all on the right while one stack holds them). What reports and placement
// decisions read, so that they say what the pass draws.
#include <vector>

#include "VornCore/layout/MasterCenterLayout.h"

namespace vorn {

struct MasterCenterPlacement {
    std::vector<WindowID> centre;
    MasterCenterLayout::Sides sides;
    bool operator==(const MasterCenterPlacement&) const = default;

    static MasterCenterPlacement of(const MasterCenterLayout& layout, const std::vector<WindowID>& order, double tileWidth);
};

}  // namespace vorn
