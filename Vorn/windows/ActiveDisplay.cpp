// The display the user is at: where the focused window is, else where the pointer is.
#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/NSScreen.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

// Each lookup may fail without ending the search: a focused id with no record, or a record naming
// a display that is gone, falls through to the pointer. The result is null only when no display is
// found by any route, so callers must test it.
DisplayState* DeskCore::activeDisplay() {
    if (focused)
        if (auto record = windows.find(*focused); record != windows.end())
            if (auto display = displays.find(record->second.display); display != displays.end())
                return display->second.get();
    // AppKit measures y upwards from the bottom of the primary screen, hence the conversion before
    // comparing with the bounds.
    CGPoint mouse = deskPointFromAppKit(NSEventMouseLocation(), primaryHeight);
    for (auto& [key, display] : displays)
        if (display->bounds.contains(mouse)) return display.get();
    for (const auto& key : displayOrder)
        if (auto display = displays.find(key); display != displays.end()) return display->second.get();
    return nullptr;
}

std::optional<Rect> DeskCore::activeTilingArea() {
    DisplayState* display = activeDisplay();
    if (!display) return std::nullopt;
    return display->tilingArea();
}

void DeskCore::setLayoutKind(LayoutKind kind) {
    DisplayState* display = activeDisplay();
    if (!display) return;
    WorkspaceState& space = display->currentSpace();
    // Choosing the kind already in use neither logs nor lays the windows out again.
    if (space.layoutKind == kind) return;
    space.layoutKind = kind;
    Log::info("layout → " + std::string(rawValue(kind)) + " on " + display->key);
    applyLayout(*display, true, true);
}

}  // namespace vorn
