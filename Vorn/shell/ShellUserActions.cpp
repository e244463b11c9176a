/*
 * Passes actions to the installed dispatch and workspace switches to the desk, doing nothing when
 * either is absent.
 */
#include "Vorn/shell/ShellUserActions.h"

#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void ShellUserActions::perform(Hotkeys::Action action) {
    if (dispatch) dispatch(action);
}

void ShellUserActions::switchWorkspace(int index) {
    if (auto wm = wm_.lock()) wm->workspaces->switchWorkspace(index);
}

}  // namespace vorn
