#pragma once
// One of the nine workspaces of a display: its windows as a dwindle tree (whose leaf order is also
// the master-centre layout's window order), its master-centre layout and the kind in force.
#include "VornCore/layout/DwindleTree.h"
#include "VornCore/layout/LayoutKind.h"
#include "VornCore/layout/MasterCenterLayout.h"

namespace vorn {

struct WorkspaceState {
    static constexpr double mainFraction = 0.55;

    DwindleTree tree;
    MasterCenterLayout master{mainFraction};
    LayoutKind layoutKind = LayoutKind::dwindle;
};

}  // namespace vorn
