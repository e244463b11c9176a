// Operations that discovery, observation, focus and the size check call but that arrive with later
// work. Each does nothing for now; whoever brings one deletes its body here and defines it in the
// file named after the operation.
#include "Vorn/windows/WindowManager.h"

namespace vorn {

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

// The user's resize of a tile: moves the split beside the dragged edge, or puts it back.
void WindowManager::userResizeRead(WindowID, std::optional<Rect>, bool, const Managed&) {}

// The user's move of a tile: a swap, a move to another display, or back into its slot.
void WindowManager::userMoveRead(WindowID, std::optional<Rect>) {}

// The reconcile pass: the wake sequence runs one once the wake has settled.
void WindowManager::reconcile() {}

// The user's drags the bar tap hands over: a split bar, a hyper-key drag of a window, a console
// row dragged out.
void WindowManager::dragResize(const HandleBar&, double) {}
std::optional<WindowID> WindowManager::hyperDragBegin(Point) { return std::nullopt; }
void WindowManager::hyperDragMove(WindowID, Point) {}
void WindowManager::hyperDragEnd(WindowID, Point) {}
void WindowManager::rowDragStart(WindowID, DisplayState&) {}
void WindowManager::rowDragMove(WindowID, Point) {}
void WindowManager::rowDragEnd(WindowID, Point) {}

// Rebuilds one display's console window list and workspace strip.
void WindowManager::refreshList(DisplayState&) {}

// Rebuilds every display's console window list.
void WindowManager::refreshAllLists() {}

// Shows the application name, layout label and gaps in one display's bar.
void WindowManager::refreshBar(DisplayState&, const std::optional<std::string>&) {}

// The plain look's focus rings; the chrome pass draws them meanwhile.
void WindowManager::refreshFocusRings() {}

}  // namespace vorn
