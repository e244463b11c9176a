/*
 * Builds an AgentLane from its spec without ever refusing; the vendor process starts only later,
 * through start_at_holder_start or say.
 */
#include "quon-zire/lanes/AgentLaneFactory.h"

#include "quon-zire/lanes/AgentLane.h"

namespace quon {

Result<std::unique_ptr<HolderLane>, std::string> make_agent_lane(const AgentLaneSpec& spec) {
    return std::unique_ptr<HolderLane>(
        std::make_unique<AgentLane>(spec.kind, spec.cwd, spec.vendor_args, spec.agent_log_path));
}

}  // namespace quon
