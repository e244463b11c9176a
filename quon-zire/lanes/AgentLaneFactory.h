#pragma once
// Where holder mode gets the lane of an agent session.
#include <memory>
#include <string>
#include <vector>

#include "quon-zera/Result.h"
#include "quon-zire/common/AgentKind.h"
#include "quon-zire/lanes/HolderLane.h"

namespace quon {

struct AgentLaneSpec {
    AgentKind kind = AgentKind::claude;
    std::string cwd;
    std::vector<std::string> vendor_args;
    std::string agent_log_path;
};

// The lane of a new agent session, or the reason there is none.
Result<std::unique_ptr<HolderLane>, std::string> make_agent_lane(const AgentLaneSpec& spec);

}  // namespace quon
