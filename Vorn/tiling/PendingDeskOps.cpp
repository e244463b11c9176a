// Operations of the workspace and own-tile work that the drags call, here until that work lands
// with its own files (then this file goes).
#include <fmt/format.h>

#include "Platform/ui/Window.h"
#include "Vorn/shell/Log.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

// Trades two tiles and lays their display out again. swapWindows requires both windows on one
// display and in the tree of its current workspace; swapTiles then exchanges their tree positions,
// centre membership and weights, and applyLayout moves the windows. swapTiles moves nothing on
// screen itself, so its caller must run the layout.
void WindowManager::swapTiles(WindowID a, WindowID b, DisplayState& display) {
    WorkspaceState& space = display.currentSpace();
    space.tree.swap(a, b);
    MasterCenterLayout& master = space.master;
    const bool aIn = master.centre.count(a) > 0, bIn = master.centre.count(b) > 0;
    // With both or neither in the centre, the set is the same after the swap.
    if (aIn != bIn) {
        master.centre.erase(aIn ? a : b);
        master.centre.insert(aIn ? b : a);
    }
    auto weights = master.weights();
    auto wa = weights.find(a), wb = weights.find(b);
    std::optional<double> va = wa == weights.end() ? std::nullopt : std::optional<double>(wa->second);
    std::optional<double> vb = wb == weights.end() ? std::nullopt : std::optional<double>(wb->second);
    // Both entries go first so that a missing weight trades places too: a at 2 and b without one
    // ends with b at 2 and a without.
    weights.erase(a);
    weights.erase(b);
    if (vb) weights[a] = *vb;
    if (va) weights[b] = *va;
    master.setWeights(weights);
}

std::optional<Rect> WindowManager::currentFrame(const Managed& window) {
    if (window.native) {
        CGRect f = window.native->frame();
        return Rect{f.minX(), primaryHeight - f.maxY(), f.width(), f.height()};
    }
    auto known = knownFrames.find(window.id);
    if (known == knownFrames.end()) return std::nullopt;
    return known->second;
}

bool WindowManager::swapWindows(WindowID a, WindowID b) {
    if (a == b) return false;
    DisplayState* da = display(a);
    DisplayState* db = display(b);
    if (!da || da != db) return false;
    WorkspaceState& space = da->currentSpace();
    if (!space.tree.contains(a) || !space.tree.contains(b)) return false;
    swapTiles(a, b, *da);
    Log::info(fmt::format("\u21C4 #{} \u2194 #{} (cli)", a, b));
    applyLayout(*da, true, true);
    return true;
}

}  // namespace vorn
