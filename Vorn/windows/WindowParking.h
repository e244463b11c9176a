#pragma once
// Parking: the windows of hidden workspaces sit almost wholly beyond a corner of their display's
// visible frame, keeping their size. Which corner a display parks at, which display parks the
// windows of one whose screen went, and every display's visible frame for the drift check. Its
// operations are the tiling's (Vorn/tiling/WindowParking.cpp). Made with the desk's workspaces;
// main thread only.
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskCore;
class DisplayState;

class WindowParking {
public:
    explicit WindowParking(DeskCore& desk) : desk(desk) {}
    WindowParking(const WindowParking&) = delete;
    WindowParking& operator=(const WindowParking&) = delete;

    // The top-left origin at which `display` parks a window of the given size.
    Point parkingOrigin(const DisplayState& display, double width, double height) const;
    // Moves one window to its display's parking corner, keeping its size (`size` when the caller
    // knows it better than `knownFrames`). A window with neither native window nor element stays.
    void park(WindowID id, std::optional<CGSize> size = std::nullopt);
    // The display whose corner parks the windows of display `key`: itself, or while its removal
    // waits, the first display still on screen.
    const DisplayState* parkingDisplay(const std::string& key) const;
    // Parks again every window of the display's hidden workspaces (tiles and the floats that belong
    // there).
    void parkHidden(const DisplayState& display);
    // Every tracked display's visible frame, in `displayOrder`: drift is judged against all of them.
    std::vector<Rect> visibleFrames() const;

private:
    DeskCore& desk;
};

}  // namespace vorn
