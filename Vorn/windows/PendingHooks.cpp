// Operations that discovery, observation, focus and the size check call but that arrive with later
// work. Each does nothing for now; whoever brings one deletes its body here and defines it in the
// file named after the operation.
#include "Vorn/windows/WindowManager.h"

namespace vorn {

// Dormancy: the desk stands down while the screens sleep, the screensaver runs or the screen is locked.
void WindowManager::enterDormancy(const std::string&) {}

// Leaving dormancy: the wake sequence re-arms the observers and recovers the desk in steps.
void WindowManager::exitDormancy(const std::string&) {}

// The Dock's observer for its Mission Control, App Exposé and Show Desktop modes.
void WindowManager::observeDock() {}

// Whether the Dock's sheet covers the screen, read from the window list.
bool WindowManager::dockSheetOnScreen() { return false; }

// The `mode` event and the chrome's stand-down after a dormancy or Dock transition.
void WindowManager::publishMode() {}

// Whether the active Space is a full-screen one; the chrome follows.
void WindowManager::updateSpaceState() {}

// Whether a modal dialog of the frontmost application holds mouse focus back.
void WindowManager::refreshModalState() {}

// The bar tap's drag of a split bar: none until the tap exists.
bool WindowManager::isDragging() const { return false; }

// The user's hand on a window (a press the bar tap saw): none until the tap exists.
bool WindowManager::handOnWindow() const { return false; }

// The console's deck plan of a display.
void WindowManager::refreshDeckPlan(DisplayState&) {}

// Shows or hides a display's console window.
void WindowManager::setConsoleVisible(DisplayState&, bool) {}

// The bar tap, armed again if the system switched it off.
void WindowManager::ensureBarTapArmed(const std::string&) {}

// Ends dormancy when the user is plainly present and no screensaver runs.
void WindowManager::dormancySelfHeal() {}

// Keeps the chrome shown or hidden as the desk's state says.
void WindowManager::enforceChromeInvariant() {}

// Whether the Dock's Show Desktop or Mission Control has slid the windows aside.
bool WindowManager::showDesktopCheck() { return showDesktopActive; }

// The local Command-W key monitor that closes own tiles.
void WindowManager::installCmdW() {}

// The bar event tap's callbacks, then the tap itself.
void WindowManager::installBarTap() {}

// Focus follows the mouse.
void WindowManager::startMouseFocus() {}

// Wallpaper, weather, info cards, notification comms, usage meters, metrics and the control socket.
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
void WindowManager::toggleWebPanel(const std::string&) {}
void WindowManager::setVideoTile(bool) {}
void WindowManager::closeDocumentViewer() {}
void WindowManager::detachTerm(WindowID) {}
void WindowManager::closeLink() {}
void WindowManager::closeMessages() {}
void WindowManager::closeSetup() {}

// The plain look's focus rings; the chrome pass draws them meanwhile.
void WindowManager::refreshFocusRings() {}

}  // namespace vorn
