// Parking: the windows of hidden workspaces sit almost wholly beyond a corner of their display's
// visible frame, keeping their size.
#include "Platform/ui/Window.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/WindowParking.h"
#include "VornCore/windows/ParkingCorner.h"

namespace vorn {
namespace {

Rect rectOf(const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }

}  // namespace

std::vector<Rect> WindowParking::visibleFrames() const {
    std::vector<Rect> out;
    for (const auto& key : desk.displayOrder)
        if (auto it = desk.displays.find(key); it != desk.displays.end()) out.push_back(rectOf(it->second->visible));
    return out;
}

Point WindowParking::parkingOrigin(const DisplayState& display, double width, double height) const {
    std::vector<Rect> others;
    for (const auto& [key, other] : desk.displays)
        if (other.get() != &display && !desk.pendingDisplayRemovals.count(key)) others.push_back(rectOf(other->bounds));
    const Rect visible = rectOf(display.visible);
    auto corner = ParkingCorner::choose(rectOf(display.bounds), visible, others);
    return ParkingCorner::origin(corner, visible, width, height);
}

const DisplayState* WindowParking::parkingDisplay(const std::string& key) const {
    auto own = desk.displays.find(key);
    if (own == desk.displays.end()) return nullptr;
    if (!desk.pendingDisplayRemovals.count(key)) return own->second.get();
    // A display whose screen went keeps its windows for the grace period, but its corner is on no
    // screen any more: they wait parked on the display they would move to.
    for (const auto& other : desk.displayOrder)
        if (auto it = desk.displays.find(other); it != desk.displays.end() && !desk.pendingDisplayRemovals.count(other))
            return it->second.get();
    return own->second.get();
}

void WindowParking::park(WindowID id, std::optional<CGSize> size) {
    auto it = desk.windows.find(id);
    if (it == desk.windows.end()) return;
    // A window system that takes hidden workspaces off the screen itself (X unmaps them) leaves
    // each window where it was; only the program's own windows are parked.
    if (!it->second.native && desk.backendWindows && desk.backendWindows->hidesWorkspaces()) return;
    Managed& window = it->second;
    const DisplayState* display = parkingDisplay(window.display);
    if (!display) return;
    if (window.native) {
        CGRect f = window.native->frame();
        Point corner = parkingOrigin(*display, f.width(), f.height());
        window.native->setFrameOrigin(CGPoint{corner.x, desk.primaryHeight - (corner.y + f.height())});
        return;
    }
    if (!window.element || !window.actor) return;
    auto known = desk.knownFrames.find(id);
    if (!size && known != desk.knownFrames.end()) size = CGSize{known->second.w, known->second.h};
    // Without a size only the bottom-right corner is sure to leave the window beyond the edge.
    Point corner = size ? parkingOrigin(*display, size->width, size->height)
                        : Point{display->visible.maxX() - 1, display->visible.maxY() - 1};
    desk.lastWrite[id] = desk.loop().now();
    window.actor->setFrame(id, window.element, CGPoint{corner.x, corner.y}, std::nullopt);
    if (known != desk.knownFrames.end()) {
        known->second.x = corner.x;
        known->second.y = corner.y;
    }
}

void WindowParking::parkHidden(const DisplayState& display) {
    for (const auto& [id, window] : desk.windows)
        if (window.display == display.key && !window.exempt && window.workspace != display.current) park(id);
}

}  // namespace vorn
