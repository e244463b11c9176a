#pragma once
// Finding where an agent process runs from this machine's process table and holder records.
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/agents/AgentHost.h"

namespace vorn::AgentHosts {

AgentHost find(int32_t pid, const std::optional<std::string>& holderID);
// The holder session whose record names `pid` as its child (an integer `pid` member).
std::optional<std::string> holdingID(int32_t pid);
std::optional<std::string> controllingTTY(int32_t pid);
// 1 when it cannot be learnt.
int32_t parent(int32_t pid);
std::string executablePath(int32_t pid);
// The facts above, for AgentHost::find.
AgentHost::ProcessFacts systemFacts();

}  // namespace vorn::AgentHosts
