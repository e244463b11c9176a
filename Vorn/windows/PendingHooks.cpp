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

// Pulls the first non-empty workspace into workspace 1 when workspace 1 ran empty.
void WindowManager::collapseToHome(DisplayState&, const std::string&) {}

// Shows the workspace of a window that gained focus.
void WindowManager::followToWorkspace(WindowID) {}

// Puts the given windows back into their slots.
void WindowManager::snapBack(const std::vector<WindowID>&) {}

// Puts a window that moved itself back into its slot, coalesced with others.
void WindowManager::scheduleSnapBack(WindowID) {}

// Returns a window that came back from the Dock somewhere else to its slot.
void WindowManager::returnFromDock(WindowID) {}

// The bar tap's drag of a split bar: none until the tap exists.
bool WindowManager::isDragging() const { return false; }

// The user's hand on a window (a press the bar tap saw): none until the tap exists.
bool WindowManager::handOnWindow() const { return false; }

// The plain look's focus rings; the chrome pass draws them meanwhile.
void WindowManager::refreshFocusRings() {}

}  // namespace vorn
