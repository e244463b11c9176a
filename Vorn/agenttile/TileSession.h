#pragma once
// One tab of the agent tile: a linked agent session, where it runs (its host, its lane or the other
// Mac it is on) and what the tile last read of it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/AgentHost.h"

namespace vorn {

class LaneLink;

struct TileSession {
    int64_t pid = 0;
    std::string name;
    AgentHost host;
    std::vector<std::string> history;
    std::string state = "idle";
    std::vector<std::string> bgWork;
    std::vector<std::string> bgListen;
    std::optional<std::string> cwd;
    std::optional<std::string> sessionId;
    std::optional<std::string> version;
    std::shared_ptr<LaneLink> lane;
    std::string laneAgent = "claude";
    std::optional<std::string> remote;
    std::string remoteID;
    std::string listedState = "idle";
    bool remoteAlive = true;
};

}  // namespace vorn
