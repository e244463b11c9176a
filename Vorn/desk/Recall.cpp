// Recalling one display of a tile profile onto a live display: the profile's leaves bind the
// display's windows by application, each workspace is rebuilt in the profile's shape with its layout
// kind and master-centre settings, tiles that lost their place go back into the current workspace,
// and the tiles of hidden workspaces are parked.
#include <fmt/format.h>

#include <algorithm>

#include "Vorn/base/Log.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/windows/CollapseToHome.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/BuiltinExempt.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/desk/ProfileBinding.h"

namespace vorn {
namespace {

std::set<WindowID> tiledOn(const DisplayState& display) {
    std::set<WindowID> out;
    for (const auto& space : display.spaces)
        for (WindowID id : space->tree.ids()) out.insert(id);
    return out;
}

}  // namespace

std::vector<ProfileBinding::Candidate> TileProfiles::recallCandidates(const DisplayState& display) {
    const std::set<WindowID> before = tiledOn(display);
    std::vector<WindowID> ordered;
    for (const auto& space : display.spaces)
        for (WindowID id : space->tree.ids()) ordered.push_back(id);
    std::vector<const Managed*> loose;
    for (const auto& [id, w] : wm.windows) {
        if (w.display != display.key || before.count(id)) continue;
        if (w.bundleID && (builtinExempt().count(*w.bundleID) || wm.exemptApps.count(*w.bundleID))) continue;
        loose.push_back(&w);
    }
    std::stable_sort(loose.begin(), loose.end(), [](const Managed* a, const Managed* b) { return a->appName < b->appName; });
    for (const Managed* w : loose) ordered.push_back(w->id);
    std::vector<ProfileBinding::Candidate> candidates;
    candidates.reserve(ordered.size());
    for (WindowID id : ordered)
        if (auto it = wm.windows.find(id); it != wm.windows.end())
            candidates.push_back({id, it->second.bundleID, it->second.appName});
    return candidates;
}

void TileProfiles::recall(const TileProfile::Display& profile, DisplayState& display, const std::string& profileName) {
    const std::set<WindowID> before = tiledOn(display);
    ProfileBinding binding(recallCandidates(display));
    const size_t rebuilt = std::min(profile.spaces.size(), display.spaces.size());
    std::set<WindowID> boundAll;
    for (size_t i = 0; i < rebuilt; ++i) {
        const TileProfile::Space& saved = profile.spaces[i];
        WorkspaceState& space = *display.spaces[i];
        ProfileBinding::Bindings bindings;
        auto snapshot = binding.toSnapshot(saved.tree.get(), bindings);
        const std::set<WindowID> bound = ProfileBinding::bound(bindings);
        boundAll.insert(bound.begin(), bound.end());
        space.tree.restore(snapshot, bound);
        if (auto kind = fromRaw<LayoutKind>(saved.layout)) space.layoutKind = *kind;
        MasterCenterLayout& m = space.master;
        m.setLeftFrac(std::clamp(saved.master.leftFrac, 0.08, 0.65));
        m.setRightFrac(std::clamp(saved.master.rightFrac, 0.08, 0.65));
        m.centre = ProfileBinding::centre(saved.master.centre, bindings);
        m.setWeights(ProfileBinding::weights(saved.master.weights, bindings));
        m.centreStacked = saved.master.stacked;
        m.centreStackedBy.reset();
        m.shape = saved.master.shape;
        if (auto shape = saved.master.shape ? DeskShape::fromSpec(*saved.master.shape) : std::nullopt) {
            m.leftCount = shape->left;
            m.rightCount = shape->right;
        } else {
            m.leftCount.reset();
            m.rightCount.reset();
        }
        for (WindowID id : space.tree.ids())
            if (auto it = wm.windows.find(id); it != wm.windows.end()) {
                it->second.workspace = int(i);
                it->second.floating = false;
            }
    }
    // A bound window may still hold a leaf in a workspace the profile does not cover: it now lives
    // where the profile put it, so that older leaf goes (one window, one tree).
    for (size_t i = rebuilt; i < display.spaces.size(); ++i) {
        WorkspaceState& space = *display.spaces[i];
        for (WindowID id : space.tree.ids())
            if (boundAll.count(id)) {
                space.tree.remove(id);
                space.master.centre.erase(id);
            }
    }
    display.current = int(std::clamp<int64_t>(profile.current, 0, int64_t(display.spaces.size()) - 1));
    const std::set<WindowID> after = tiledOn(display);
    // Windows that were tiled and were bound by no leaf join the current workspace.
    std::vector<WindowID> putBack;
    for (const auto& [id, w] : wm.windows)
        if (w.display == display.key && before.count(id) && !after.count(id)) putBack.push_back(id);
    for (WindowID id : putBack) {
        wm.windows.at(id).workspace = display.current;
        wm.placement->insertIntoLayout(id);
    }
    for (WindowID id : after) {
        auto it = wm.windows.find(id);
        if (it == wm.windows.end() || it->second.display != display.key || it->second.workspace == display.current) continue;
        wm.workspaces->park(id);
    }
    wm.applyLayout(display, true, true);
    wm.consoleWindows->refreshList(display);
    Log::info(fmt::format("tile profile {} recalled on {}: {} window(s) bound", profileName, display.key, after.size()));
    collapseToHome(wm, display, "recalled " + profileName + " with workspace 1 empty");
}

}  // namespace vorn
