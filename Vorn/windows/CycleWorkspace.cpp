// Stepping the active display through its occupied workspaces (the next and previous workspace keys).
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/UserActions.h"
#include "VornCore/desk/WorkspaceCycle.h"

namespace vorn {

void DeskWorkspaces::cycleWorkspace(int step) {
    DisplayState* display = wm.activeDisplay();
    if (!display || !actions) return;
    actions->switchWorkspace(WorkspaceCycle::target(display->occupied(), display->current, step, int(display->spaces.size())));
}

}  // namespace vorn
