#pragma once
// Showing another workspace on a display: the tiles and floats of the workspace that goes are
// parked, the floats of the new one come back where they were, its tiles are laid out at once and
// its first tile takes focus; focus then keeps still for a moment. Its operations are the tiling's
// (Vorn/tiling/WorkspaceSwitch.cpp). Made with the desk's workspaces; main thread only.
#include <functional>

namespace vorn {

class DeskCore;
class DisplayState;
class FocusFollow;
class WindowParking;
class WorkspaceFloats;

class WorkspaceSwitch {
public:
    WorkspaceSwitch(DeskCore& desk, WindowParking& parking, WorkspaceFloats& floats, FocusFollow& follow)
        : desk(desk), parking(parking), floats(floats), follow(follow) {}
    WorkspaceSwitch(const WorkspaceSwitch&) = delete;
    WorkspaceSwitch& operator=(const WorkspaceSwitch&) = delete;

    // The shown workspace (from 1) of the display just switched, for the status mark.
    std::function<void(int shown)> shownChanged;
    // Shows workspace `n` (0-based) on the active display.
    void show(int n);
    // The same on `display`, wherever the user is (another program asked for it).
    void show(DisplayState& display, int n);

private:
    DeskCore& desk;
    WindowParking& parking;
    WorkspaceFloats& floats;
    FocusFollow& follow;
};

}  // namespace vorn
