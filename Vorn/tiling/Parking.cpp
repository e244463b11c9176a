// Parking: the windows of hidden workspaces sit almost wholly beyond a corner of their display's
// visible frame, keeping their size; a window whose application keeps pulling it back is re-parked
// a few times, then left where it insists on being.
#include <fmt/format.h>

#include <cmath>

#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/windows/ParkingCorner.h"

namespace vorn {
namespace {

constexpr double kReparkSpacing = 1.5;
constexpr int kMaxReparks = 5;

Rect rectOf(const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }

}  // namespace

std::vector<Rect> DeskWorkspaces::visibleFrames() const {
    std::vector<Rect> out;
    for (const auto& key : wm.displayOrder)
        if (auto it = wm.displays.find(key); it != wm.displays.end()) out.push_back(rectOf(it->second->visible));
    return out;
}

Point DeskWorkspaces::parkingOrigin(const DisplayState& display, double width, double height) const {
    std::vector<Rect> others;
    for (const auto& [key, other] : wm.displays)
        if (other.get() != &display && !wm.pendingDisplayRemovals.count(key)) others.push_back(rectOf(other->bounds));
    const Rect visible = rectOf(display.visible);
    auto corner = ParkingCorner::choose(rectOf(display.bounds), visible, others);
    return ParkingCorner::origin(corner, visible, width, height);
}

const DisplayState* DeskWorkspaces::parkingDisplay(const std::string& key) const {
    auto own = wm.displays.find(key);
    if (own == wm.displays.end()) return nullptr;
    if (!wm.pendingDisplayRemovals.count(key)) return own->second.get();
    // A display whose screen went keeps its windows for the grace period, but its corner is on no
    // screen any more: they wait parked on the display they would move to.
    for (const auto& other : wm.displayOrder)
        if (auto it = wm.displays.find(other); it != wm.displays.end() && !wm.pendingDisplayRemovals.count(other))
            return it->second.get();
    return own->second.get();
}

void DeskWorkspaces::park(WindowID id, std::optional<CGSize> size) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    // A window system that takes hidden workspaces off the screen itself (X unmaps them) leaves
    // each window where it was; only the program's own windows are parked.
    if (!it->second.native && wm.backendWindows && wm.backendWindows->hidesWorkspaces()) return;
    Managed& window = it->second;
    const DisplayState* display = parkingDisplay(window.display);
    if (!display) return;
    if (window.native) {
        CGRect f = window.native->frame();
        Point corner = parkingOrigin(*display, f.width(), f.height());
        window.native->setFrameOrigin(CGPoint{corner.x, wm.primaryHeight - (corner.y + f.height())});
        return;
    }
    if (!window.element || !window.actor) return;
    auto known = wm.knownFrames.find(id);
    if (!size && known != wm.knownFrames.end()) size = CGSize{known->second.w, known->second.h};
    // Without a size only the bottom-right corner is sure to leave the window beyond the edge.
    Point corner = size ? parkingOrigin(*display, size->width, size->height)
                        : Point{display->visible.maxX() - 1, display->visible.maxY() - 1};
    wm.lastWrite[id] = wm.loop().now();
    window.actor->setFrame(id, window.element, CGPoint{corner.x, corner.y}, std::nullopt);
    if (known != wm.knownFrames.end()) {
        known->second.x = corner.x;
        known->second.y = corner.y;
    }
}

void DeskWorkspaces::parkHidden(const DisplayState& display) {
    for (const auto& [id, window] : wm.windows)
        if (window.display == display.key && !window.exempt && window.workspace != display.current) park(id);
}

void DeskHealing::enforcePark(WindowID id, const Managed& window, DisplayState& display, const Rect& frame) {
    // Unmapped by the window system: where it stands is no drift.
    if (!window.native && wm.backendWindows && wm.backendWindows->hidesWorkspaces()) return;
    const std::vector<Rect> visibles = wm.workspaces->visibleFrames();
    if (!ParkingCorner::hasDrifted(frame, visibles)) {
        parkStrikes.erase(id);
        parkLastTry.erase(id);
        parkGaveUp.erase(id);
        settledRead(id);
        return;
    }
    if (parkGaveUp.count(id)) return;
    const double now = wm.loop().now();
    if (auto last = parkLastTry.find(id); last != parkLastTry.end() && now - last->second < kReparkSpacing) return;
    parkLastTry[id] = now;
    const int strikes = ++parkStrikes[id];
    if (strikes > kMaxReparks) {
        parkGaveUp.insert(id);
        parkStrikes.erase(id);
        Log::warn(fmt::format("⇱ {} #{} will not stay parked — leaving it where it insists on being", window.appName, id));
        return;
    }
    (void)display;
    wm.workspaces->park(id, CGSize{frame.w, frame.h});
    const int percent = int(std::trunc(ParkingCorner::onScreenFraction(frame, visibles) * 100));
    Log::info(fmt::format("⇱ re-parked {} #{} — {}% on-screen from workspace {} (try {})", window.appName, id, percent,
                          window.workspace + 1, strikes));
}

}  // namespace vorn
