// Stepping the active display through its occupied workspaces (the next and previous workspace keys).
#include "Vorn/windows/WindowManager.h"
#include "VornCore/desk/WorkspaceCycle.h"

namespace vorn {

void WindowManager::cycleWorkspace(int step) {
    DisplayState* display = activeDisplay();
    if (!display || !hooks.switchWorkspace) return;
    hooks.switchWorkspace(WorkspaceCycle::target(display->occupied(), display->current, step, int(display->spaces.size())));
}

}  // namespace vorn
