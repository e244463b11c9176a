#pragma once
// Why an agent session cannot be moved into the app right now, from where it runs and what it is
// doing; none when the move can go ahead.
#include <cstddef>
#include <optional>
#include <string>

#include "VornCore/agents/AgentHost.h"

namespace vorn::MoveBlocker {

// `status` is the agent record's status; `backgroundWork` the number of its background tasks still
// working (0 without a summary).
std::optional<std::string> reason(const AgentHost& host, const std::string& status, size_t backgroundWork);

}  // namespace vorn::MoveBlocker
