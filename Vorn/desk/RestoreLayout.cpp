// Taking the saved desk state at launch: the gap scale, the chrome switch and the learned minimum
// sizes (those the present display cannot hold cut or dropped), then each display's saved layouts,
// also when a display is connected later in the run: every saved workspace's layout kind,
// master-centre settings and tree, and the current workspace. The trees keep every saved id here;
// the windows are fitted to them once discovery has finished.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskSizes.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/text/RawValue.h"
#include "VornCore/windows/PlausibilityCut.h"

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

// The side rail, the bar and the gap under it, as the look in force draws them.
PlausibilityCut::Chrome chromeOfLook() {
    if (Theme::plain) return {0, 0, 0};
    if (Theme::cassette) return {52, 30, 4};
    return {Theme::sideRailWidth, Theme::barHeight, 12};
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

void DeskPersistence::adoptSavedState(const PersistedState& state) {
    if (auto scale = state.gapScale ? fromRaw<GapScale>(*state.gapScale) : std::nullopt) wm.gapScale = *scale;
    else wm.gapScale = state.gapsOn ? GapScale::full : GapScale::off;
    wm.chromeOn = state.chromeOn;
    wm.sizes->learnedMin.clear();
    for (const auto& [bundle, size] : state.minSizes)
        if (size.size() == 2) wm.sizes->learnedMin[bundle] = CGSize{size[0], size[1]};

    if (!wm.displayOrder.empty())
        if (auto first = wm.displays.find(wm.displayOrder.front()); first != wm.displays.end()) {
            const CGRect& v = first->second->visible;
            const auto limits = PlausibilityCut::limits(v.width(), v.height(), chromeOfLook());
            for (auto it = wm.sizes->learnedMin.begin(); it != wm.sizes->learnedMin.end();) {
                const auto outcome = PlausibilityCut::cut(it->second.width, it->second.height, limits);
                if (!outcome.changed) {
                    ++it;
                    continue;
                }
                Log::info(fmt::format("learned minimum for {} discarded as implausible ({}×{})", it->first,
                                      int64_t(it->second.width), int64_t(it->second.height)));
                if (outcome.keep) {
                    it->second = CGSize{outcome.width, outcome.height};
                    ++it;
                } else {
                    it = wm.sizes->learnedMin.erase(it);
                }
            }
        }

    for (auto& [key, display] : wm.displays) {
        if (auto saved = state.displays.find(key); saved != state.displays.end()) {
            restoreLayout(saved->second, *display);
            continue;
        }
        // A file of the older single-display form: its top-level layout belongs to the first display.
        if (wm.displayOrder.empty() || key != wm.displayOrder.front() || !state.displays.empty()) continue;
        if (!state.tree && !state.master) continue;
        PersistedState::DisplayLayout older;
        older.layout = state.layout.value_or("dwindle");
        older.tree = state.tree;
        if (state.master) older.master = *state.master;
        restoreLayout(older, *display);
    }
}

}  // namespace vorn
