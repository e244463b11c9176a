#include "quon-zire/AgentLaneFactory.h"

namespace quon {

// The lane drivers are not part of this build yet: an agent holder stops at start-up with
// "agent lane: …" and its message, as for any lane that cannot start.
Result<std::unique_ptr<HolderLane>, std::string> make_agent_lane(const AgentLaneSpec& spec) {
    return unexpected("no lane driver for " + std::string(agent_kind_word(spec.kind)) + " in this build");
}

}  // namespace quon
