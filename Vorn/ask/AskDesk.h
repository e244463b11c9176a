#pragma once
// The window manager's side of the ask engine: the engine made on first use with the agent names of
// the bridge board, the links of an agent's transcript (or of the agent tile's chips) and hails
// as the `term hail` verb sends them (Vorn/agents/AgentPrompts.h), each giving nothing once the window
// manager is gone.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agenttile/LinkFinder.h"

namespace vorn {

class AskEngine;
class DeskCore;

namespace AskDesk {

std::shared_ptr<AskEngine> makeEngine(DeskCore& wm);

}  // namespace AskDesk
}  // namespace vorn
