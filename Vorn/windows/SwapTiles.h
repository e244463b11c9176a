#pragma once
// Swapping two tiles of a workspace: their leaves in the tree, and with them the slots' master-centre
// membership and weights, so that the swapped-in window takes the place as the other one had it.
// Callers run the layout pass. Defined in Vorn/tiling/SwapTiles.cpp.
#include "VornCore/layout/Geometry.h"

namespace vorn {

struct WorkspaceState;

void swapTiles(WorkspaceState& space, WindowID a, WindowID b);

}  // namespace vorn
