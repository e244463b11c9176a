#pragma once
// The floats of hidden workspaces: a float belongs to a workspace of its display, is parked with its
// frame noted when that workspace is left, and comes back at that frame when it is shown again.
// Exempt floats float over every workspace and are none of these. Its operations are the tiling's
// (Vorn/tiling/WorkspaceFloats.cpp). Made with the desk's workspaces; main thread only.
#include <map>
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskCore;
class DisplayState;
class WindowParking;
struct Managed;

class WorkspaceFloats {
public:
    WorkspaceFloats(DeskCore& desk, WindowParking& parking) : desk(desk), parking(parking) {}
    WorkspaceFloats(const WorkspaceFloats&) = delete;
    WorkspaceFloats& operator=(const WorkspaceFloats&) = delete;

    // Where each parked float of a hidden workspace was when its workspace was left.
    std::map<WindowID, Rect> homes;
    // The floats among `windows` (exempt ones aside) that belong to a workspace of the display.
    static std::vector<WindowID> of(const std::map<WindowID, Managed>& windows, const DisplayState& display,
                                    int workspace);
    // Notes where the float is and parks it.
    void parkOne(WindowID id);
    // Parks every float of the workspace, each with its frame noted.
    void park(DisplayState& display, int workspace);
    // Brings the workspace's parked floats back where they were and raises them together.
    void bringBack(DisplayState& display, int workspace);

private:
    DeskCore& desk;
    WindowParking& parking;
};

}  // namespace vorn
