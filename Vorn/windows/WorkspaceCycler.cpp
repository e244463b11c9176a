// Stepping the active display through its occupied workspaces (the next and previous workspace keys).
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/UserActions.h"
#include "Vorn/windows/WorkspaceCycler.h"
#include "VornCore/desk/WorkspaceCycle.h"

namespace vorn {

void WorkspaceCycler::step(int step) {
    DisplayState* display = desk.activeDisplay();
    if (!display || !actions) return;
    actions->switchWorkspace(WorkspaceCycle::target(display->occupied(), display->current, step, int(display->spaces.size())));
}

}  // namespace vorn
