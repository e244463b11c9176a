#pragma once
// What the agent tile's rules need to know about one tab, copied out of the live tab record so that
// the rules stay plain functions: who runs it, whether it has a lane and which role that lane holds
// on another Mac, and whether it is a session of another Mac.
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/agents/AgentHost.h"
#include "VornCore/agents/LobbyRole.h"

namespace vorn {

struct TabFacts {
    int64_t pid = 0;
    std::string name;
    AgentHost host;
    std::string state = "idle";
    bool hasLane = false;
    std::string laneId;
    // The lane's remote host (none for a local lane) and the role granted there (none until granted).
    std::optional<std::string> laneRemoteHost;
    std::optional<LobbyRole> laneRole;
    bool laneConnected = false;
    std::optional<std::string> remote;
    std::string remoteID;
};

}  // namespace vorn
