#pragma once
// Moving one window to another workspace (the row menu, row drags, the strip with an armed trade,
// the move keys, a pager's or wmctrl's desktop): out of its tree and centre set, into the target
// workspace's layout, parked when that workspace is hidden, then laid out and saved. A float goes
// with its frame. Its operations are the desk's (Vorn/desk/WindowMoves.cpp). Made with the desk's
// workspaces; main thread only.
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskCore;
class DisplayState;
class WindowParking;
class WorkspaceFloats;

class WindowMoves {
public:
    WindowMoves(DeskCore& desk, WindowParking& parking, WorkspaceFloats& floats)
        : desk(desk), parking(parking), floats(floats) {}
    WindowMoves(const WindowMoves&) = delete;
    WindowMoves& operator=(const WindowMoves&) = delete;

    // Moves a window to another workspace (0-based) of its display, parked when that one is hidden (a
    // float with its frame); an exempt one, unknown id, own workspace or index out of range, nothing.
    void toWorkspace(WindowID id, int workspace);
    // Moves a tile to a workspace of another display, as a tile dropped onto another display goes,
    // but onto that workspace; on its own display, `toWorkspace`. A float stays: it goes to another
    // display by a drag, which carries its frame there.
    void toDisplay(WindowID id, DisplayState& target, int workspace);

private:
    // A float to another workspace, its frame kept for when that workspace is shown.
    void moveFloat(WindowID id, int workspace, DisplayState& shown);

    DeskCore& desk;
    WindowParking& parking;
    WorkspaceFloats& floats;
};

}  // namespace vorn
