// Applying a display's saved layouts at launch (or when the display is connected later in the run):
// every saved workspace's layout kind, master-centre settings and tree, and the current workspace.
// The trees keep every saved id here; the windows are fitted to them once discovery has finished.
#include <algorithm>
#include <charconv>

#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskPersistence.h"
#include "VornCore/layout/DeskShape.h"

namespace vorn {
namespace {

// A weight key that reads as an unsigned 32-bit decimal window id, optionally led by "+".
std::optional<WindowID> weightKey(const std::string& key) {
    const char* begin = key.data();
    const char* end = begin + key.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end || *begin < '0' || *begin > '9') return std::nullopt;
    uint32_t id = 0;
    auto [ptr, ec] = std::from_chars(begin, end, id);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return id;
}

// The window ids of a snapshot, depth first.
std::vector<WindowID> snapshotWindowIDs(const DwindleTree::Snapshot* snapshot) {
    std::vector<WindowID> out;
    auto walk = [&](auto& self, const DwindleTree::Snapshot* node, int depth) -> void {
        if (!node || depth > DwindleTree::maxRestoreDepth) return;
        if (node->id) out.push_back(*node->id);
        self(self, node->first.get(), depth + 1);
        self(self, node->second.get(), depth + 1);
    };
    walk(walk, snapshot, 0);
    return out;
}

void applySpace(const PersistedState::SpaceLayout& saved, WorkspaceState& space) {
    if (auto kind = fromRaw<LayoutKind>(saved.layout)) space.layoutKind = *kind;
    MasterCenterLayout& m = space.master;
    m.setLeftFrac(std::clamp(saved.master.leftFrac, 0.08, 0.65));
    m.setRightFrac(std::clamp(saved.master.rightFrac, 0.08, 0.65));
    m.centre = std::set<WindowID>(saved.master.centre.begin(), saved.master.centre.end());
    std::map<WindowID, double> weights;
    for (const auto& [key, weight] : saved.master.weights)
        if (auto id = weightKey(key)) weights[*id] = weight;
    m.setWeights(weights);
    m.centreStacked = saved.master.stacked;
    m.shape = saved.master.shape;
    if (auto shape = saved.master.shape ? DeskShape::fromSpec(*saved.master.shape) : std::nullopt) {
        m.leftCount = shape->left;
        m.rightCount = shape->right;
    }
    const std::vector<WindowID> ids = snapshotWindowIDs(saved.tree ? &*saved.tree : nullptr);
    space.tree.restore(saved.tree, std::set<WindowID>(ids.begin(), ids.end()));
}

}  // namespace

void DeskPersistence::restoreLayout(const PersistedState::DisplayLayout& layout, DisplayState& display) {
    if (layout.spaces) {
        const auto& spaces = *layout.spaces;
        for (size_t i = 0; i < spaces.size() && i < display.spaces.size(); ++i) applySpace(spaces[i], *display.spaces[i]);
        const int64_t last = int64_t(display.spaces.size()) - 1;
        display.current = int(std::min(std::max<int64_t>(layout.current.value_or(0), 0), last));
        return;
    }
    PersistedState::SpaceLayout older;
    older.layout = layout.layout;
    older.tree = layout.tree;
    older.master = layout.master;
    applySpace(older, *display.spaces[0]);
    display.current = 0;
}

}  // namespace vorn
