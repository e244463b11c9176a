#pragma once
// The workspace switch the program runs until the window manager's own one (with its parking
// corner, follow holds and focus rules) arrives: it shows workspace `index` (0-8) on the active
// display, parks the windows of the workspace it leaves at the visible frame's bottom-right corner,
// lays the new one out, publishes the "workspace" event and focuses the new workspace's first tile.
namespace vorn {

class WindowManager;

void interimSwitchWorkspace(WindowManager& wm, int index);

}  // namespace vorn
