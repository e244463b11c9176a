// Operations that start-up, the health pass and the own tiles call but that arrive with later work.
// Each does nothing for now; whoever brings one deletes its body here and defines it in the file
// named after the operation.
#include "Vorn/windows/WindowManager.h"

namespace vorn {

// The local Command-W key monitor that closes own tiles.
void WindowManager::installCmdW() {}

// Wallpaper, weather, info cards, usage meters and metrics.
void WindowManager::startServices() {}

// A display's saved workspaces, trees and master-centre settings.
void WindowManager::restoreLayout(const PersistedState::DisplayLayout&, DisplayState&) {}

// The saved desk profile, a few seconds after start.
void WindowManager::recoverDesk(const TileProfile&, const std::string&) {}

// The web panels, video tile, agent board, Messages tile and boards open before the last quit.
void WindowManager::reopenPanels() {}

// The terminal tiles of running agents, and the agents' ledger.
void WindowManager::reattachTerms() {}
void WindowManager::startLedger() {}

// The own tiles' closing operations.
void WindowManager::detachTerm(WindowID) {}
void WindowManager::closeLink() {}

// The plain look's focus rings; the chrome pass draws them meanwhile.
void WindowManager::refreshFocusRings() {}

}  // namespace vorn
