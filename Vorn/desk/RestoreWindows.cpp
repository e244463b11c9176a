// Fitting the restored layouts to the live windows once launch discovery has finished: the saved
// floating windows float again on their own workspaces (parked when those are hidden), every
// workspace keeps exactly the tiles that are here (a saved id that is gone gives its place to its
// sibling), windows new since the save join the current workspace, the tiles of hidden workspaces
// are parked, and workspace 1 is never left empty while another workspace holds windows.
#include <fmt/format.h>

#include <algorithm>

#include "Vorn/base/Log.h"
#include "Vorn/tiling/VornWindowsHome.h"
#include "Vorn/windows/CollapseToHome.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskWorkspaces.h"

namespace vorn {

void DeskPersistence::keepOnlyTilesOf(DisplayState& display, const std::set<WindowID>& tiles) {
    for (size_t i = 0; i < display.spaces.size(); ++i) {
        WorkspaceState& space = *display.spaces[i];
        space.tree.restore(space.tree.snapshot(), tiles);
        std::erase_if(space.master.centre, [&](WindowID id) { return !tiles.count(id); });
        for (WindowID id : space.tree.ids()) wm.windows.at(id).workspace = int(i);
    }
}

std::set<WindowID> DeskPersistence::tilesOn(const std::string& key) const {
    std::set<WindowID> out;
    for (const auto& [id, w] : wm.windows)
        if (!w.floating && w.display == key) out.insert(id);
    return out;
}

void DeskPersistence::restoreWindows() {
    size_t parkedFloats = 0;
    if (savedState)
        for (WindowID id : savedState->floating)
            if (auto it = wm.windows.find(id); it != wm.windows.end()) {
                Managed& w = it->second;
                w.floating = true;
                w.sizeChecked = true;
                // Discovery put the float on the workspace shown now; it goes back to its own, and
                // waits parked when that one is hidden, with the frame it returns to.
                auto place = savedState->floatPlaces.find(id);
                auto d = wm.displays.find(w.display);
                if (place == savedState->floatPlaces.end() || d == wm.displays.end()) continue;
                const DisplayState& display = *d->second;
                w.workspace = int(std::clamp<int64_t>(place->second.workspace, 0, int64_t(display.spaces.size()) - 1));
                if (w.workspace == display.current) continue;
                if (const auto& home = place->second.home)
                    wm.workspaces->floats.homes[id] = Rect{(*home)[0], (*home)[1], (*home)[2], (*home)[3]};
                else if (auto known = wm.knownFrames.find(id); known != wm.knownFrames.end())
                    wm.workspaces->floats.homes[id] = known->second;
                wm.workspaces->park(id);
                ++parkedFloats;
            }
    if (parkedFloats) Log::info(fmt::format("parked {} floating window(s) of hidden workspaces", parkedFloats));
    size_t tiled = 0;
    for (auto& [key, display] : wm.displays) {
        const std::set<WindowID> tiles = tilesOn(key);
        tiled += tiles.size();
        keepOnlyTilesOf(*display, tiles);
    }
    // New windows in the order discovery took them up, then any other.
    std::vector<WindowID> order = std::move(takenWhileRestoring);
    takenWhileRestoring.clear();
    std::set<WindowID> seen(order.begin(), order.end());
    for (const auto& [id, w] : wm.windows)
        if (!seen.count(id)) order.push_back(id);
    size_t parked = 0;
    for (WindowID id : order) {
        auto it = wm.windows.find(id);
        if (it == wm.windows.end() || it->second.floating) continue;
        auto d = wm.displays.find(it->second.display);
        if (d == wm.displays.end()) continue;
        DisplayState& display = *d->second;
        bool held = false;
        for (const auto& space : display.spaces) held = held || space->tree.contains(id);
        if (!held) {
            // A window new since the save goes where discovery put it: the current workspace, or
            // the one its rule names.
            it->second.workspace = std::clamp(it->second.workspace, 0, int(display.spaces.size()) - 1);
            wm.placement->insertIntoLayout(id);
            if (it->second.workspace != display.current) {
                wm.workspaces->park(id);
                Log::info(fmt::format("+ {} #{} → workspace {} by rule (parked)", it->second.appName, id,
                                      it->second.workspace + 1));
            }
        } else if (it->second.workspace != display.current && (it->second.native || (it->second.element && it->second.actor))) {
            wm.workspaces->park(id);
            ++parked;
        }
    }
    if (parked) Log::info(fmt::format("parked {} window(s) on hidden workspaces", parked));
    if (savedState) Log::info(fmt::format("restored layout: {} tiled across {} display(s)", tiled, wm.displays.size()));
    // Without a saved state discovery alone decides where windows go (a rule may send them away).
    if (!savedState || vornWindowsReturnHome()) return;
    for (auto& [key, display] : wm.displays) collapseToHome(wm, *display, "restored with workspace 1 empty");
}

}  // namespace vorn
