#pragma once
// How much a proposed tool call can touch, judged from the vendor's tool name alone.
#include <string_view>

#include "quon-zera/AgentEvent.h"

namespace quon {

// The tier of a tool by its exact, case-sensitive name: shells run commands, editors change files,
// web tools reach the network; any other name is safe. Never gives `destructive`.
ToolTier classify_tool(std::string_view name);

}  // namespace quon
