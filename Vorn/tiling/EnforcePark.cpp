// Keeping the windows of hidden workspaces parked: a window whose application keeps pulling it back
// on screen is re-parked a few times, spaced out, then left where it insists on being.
#include <fmt/format.h>

#include <cmath>

#include "Vorn/base/Log.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "VornCore/windows/ParkingCorner.h"

namespace vorn {
namespace {

constexpr double kReparkSpacing = 1.5;
constexpr int kMaxReparks = 5;

}  // namespace

void DeskHealing::enforcePark(WindowID id, const Managed& window, DisplayState& display, const Rect& frame) {
    // Unmapped by the window system: where it stands is no drift.
    if (!window.native && wm.backendWindows && wm.backendWindows->hidesWorkspaces()) return;
    const std::vector<Rect> visibles = wm.workspaces->parking.visibleFrames();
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
    wm.workspaces->parking.park(id, CGSize{frame.w, frame.h});
    const int percent = int(std::trunc(ParkingCorner::onScreenFraction(frame, visibles) * 100));
    Log::info(fmt::format("⇱ re-parked {} #{} — {}% on-screen from workspace {} (try {})", window.appName, id, percent,
                          window.workspace + 1, strikes));
}

}  // namespace vorn
