#pragma once
// What the window manager and the services around it ask of the terminal sessions and the agent
// side beside it: their return once the start-up restore is done, a reloaded configuration's
// terminal font, the closing of their windows as tiles, and the agents waiting on the user (the comms
// card's list). The agent side as a part of the desk (Vorn/agents/DeskAgents.h) implements it and is
// installed with the manager, which holds nothing else of the agent side.
#include <vector>

#include "VornCore/bridge/BridgeAgent.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

struct VornConfig;

class AgentSideHooks {
public:
    virtual ~AgentSideHooks() = default;
    // The terminal tiles reattached, the board and the agent tile's tabs back as they were left, the
    // session ledger started.
    virtual void restoreAtStart() = 0;
    virtual void applyTermFont(const VornConfig& config) = 0;
    // True when the window was a terminal tile (ended or detached).
    virtual bool detachTerm(WindowID id) = 0;
    // The agent tile's window closed on the desk: the tile goes with it.
    virtual void closeLink() = 0;
    // The agents waiting on the user, in the blocked watch's order, and bringing one into view.
    virtual std::vector<BridgeAgent> blockedAgents() = 0;
    virtual void watchAgent(const BridgeAgent& agent) = 0;
};

}  // namespace vorn
