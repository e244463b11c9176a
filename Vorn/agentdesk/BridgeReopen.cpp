#include "Vorn/agentdesk/BridgeReopen.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void reopenBridge(WindowManager& wm) {
    auto& defaults = UserDefaults::standard();
    if (!defaults.boolFor("bridge.open", false) || wm.agentSide().bridgeOpen()) return;
    // Read before the board opens: its first refresh records the workspace it opens on.
    const auto workspace = defaults.integer("bridge.workspace");
    wm.agentSide().toggleBridge();
    if (workspace && wm.bridgeWindow) wm.moveWindow(*wm.bridgeWindow, int(*workspace));
}

}  // namespace vorn
