// The agent tile's window closed on the desk: the tile goes with it.
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::closeLink() { agentSide().closeLink(); }

}  // namespace vorn
