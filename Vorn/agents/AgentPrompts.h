#pragma once
// Prompting an agent through its tab, by the agent's name or number and a value: mode, model, effort,
// answer and hail. The `term` verb's prompting group and the ask engine's hails both come here, so
// both answer alike. Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "Vorn/base/CommandResult.h"

namespace vorn {

class AgentDesk;

namespace AgentPrompts {

// `sub` is one of mode, model, effort, answer, hail; `words` the agent and the value.
CommandResult prompt(AgentDesk& agents, std::string_view sub, const std::vector<std::string>& words);

}  // namespace AgentPrompts
}  // namespace vorn
