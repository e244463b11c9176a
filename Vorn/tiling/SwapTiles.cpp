// Swapping two tiles: their leaves in the tree, and with them the slot's master-centre membership
// and weight, so that the swapped-in window takes the place as the other one had it.
#include "Vorn/windows/SwapTiles.h"
#include "Vorn/windows/WorkspaceState.h"

namespace vorn {

void swapTiles(WorkspaceState& space, WindowID a, WindowID b) {
    space.tree.swap(a, b);
    MasterCenterLayout& master = space.master;
    const bool aIn = master.centre.count(a) > 0, bIn = master.centre.count(b) > 0;
    if (aIn != bIn) {
        master.centre.erase(aIn ? a : b);
        master.centre.insert(aIn ? b : a);
    }
    std::map<WindowID, double> weights = master.weights();
    auto wa = weights.find(a), wb = weights.find(b);
    std::optional<double> va = wa != weights.end() ? std::optional<double>(wa->second) : std::nullopt;
    std::optional<double> vb = wb != weights.end() ? std::optional<double>(wb->second) : std::nullopt;
    weights.erase(a);
    weights.erase(b);
    if (vb) weights[a] = *vb;
    if (va) weights[b] = *va;
    master.setWeights(weights);
}

}  // namespace vorn
