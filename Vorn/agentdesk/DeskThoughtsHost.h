#pragma once
// The idea store's desk in the running application: the agent side's agent tile, its holder
// sessions, the consoles and the user defaults.
#include <memory>

#include "Vorn/thoughts/ThoughtsHost.h"

namespace vorn {

class DeskAgents;

std::shared_ptr<ThoughtsHost> makeDeskThoughtsHost(std::weak_ptr<DeskAgents> side);

}  // namespace vorn
