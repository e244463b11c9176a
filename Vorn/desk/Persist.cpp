// Saving the desk: after every change the whole desk is captured into a desk state record and
// handed to the state store, which writes it 0.3 s after the last of a burst. Nothing is saved while
// the launch restore runs or the desk is dormant. Only finite numbers are captured, so one bad value
// can never stop every later save.
#include <algorithm>
#include <cmath>

#include "Platform/files/Paths.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/DeskOwnTiles.h"
#include "Vorn/windows/BuiltinExempt.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/desk/ProfileCapture.h"

namespace vorn {
namespace {

constexpr double kSaveDebounce = 0.3;

PersistedState::SpaceLayout captureSpace(const WorkspaceState& space) {
    PersistedState::SpaceLayout out;
    out.layout = space.layoutKind == LayoutKind::masterCenter ? "masterCenter" : "dwindle";
    out.tree = space.tree.snapshot();
    const MasterCenterLayout& m = space.master;
    if (std::isfinite(m.leftFrac())) out.master.leftFrac = m.leftFrac();
    if (std::isfinite(m.rightFrac())) out.master.rightFrac = m.rightFrac();
    out.master.centre.assign(m.centre.begin(), m.centre.end());
    for (const auto& [id, weight] : m.weights())
        if (std::isfinite(weight)) out.master.weights[std::to_string(id)] = weight;
    out.master.stacked = m.centreStacked;
    out.master.shape = m.shape;
    return out;
}

}  // namespace

PersistedState DeskPersistence::captureState() {
    PersistedState state;
    for (const auto& [key, display] : wm.displays) {
        PersistedState::DisplayLayout layout;
        std::vector<PersistedState::SpaceLayout> spaces;
        for (const auto& space : display->spaces) spaces.push_back(captureSpace(*space));
        layout.spaces = std::move(spaces);
        layout.current = display->current;
        state.displays[key] = std::move(layout);
    }
    for (const auto& [id, w] : wm.windows) {
        if (!w.floating) continue;
        if (w.bundleID && (builtinExempt().count(*w.bundleID) || wm.exemptApps.count(*w.bundleID))) continue;
        state.floating.push_back(id);
        PersistedState::FloatPlace& place = state.floatPlaces[id];
        place.workspace = w.workspace;
        // A parked float keeps the frame it returns to; a shown one is where it is.
        if (auto home = wm.workspaces->floats.homes.find(id); home != wm.workspaces->floats.homes.end()) {
            const Rect& r = home->second;
            if (std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h))
                place.home = std::vector<double>{r.x, r.y, r.w, r.h};
        }
    }
    for (const auto& [bundle, size] : wm.sizes->learnedMin)
        if (std::isfinite(size.width) && std::isfinite(size.height)) state.minSizes[bundle] = {size.width, size.height};
    state.desk = wm.tileProfiles->captureProfile("DESK");
    state.gapsOn = wm.gapScale != GapScale::off;
    state.gapScale = std::string(rawValue(wm.gapScale));
    state.chromeOn = wm.chromeOn;
    if (wm.ownTiles) {
        const DeskOwnTiles::State tiles = wm.ownTiles->deskState();
        state.video = tiles.video;
        // The tile beside the video: the first other tile of the current workspace that holds it.
        if (tiles.video && tiles.videoWindow)
            if (DisplayState* holder = wm.display(*tiles.videoWindow))
                for (WindowID id : holder->currentSpace().tree.ids())
                    if (id != *tiles.videoWindow) {
                        state.videoNeighbour = id;
                        break;
                    }
        state.panels = std::move(tiles.panels);
        std::sort(state.panels.begin(), state.panels.end());
    }
    return state;
}

void WindowManager::persist() {
    ++persistCount_;
    // Every change worth saving may change the workspaces other programs see.
    if (backendWindows) backendWindows->publishDesktops();
    if (restoring || dormant || !persistence->stateStore) return;
    persistence->stateStore->save(persistence->captureState(), kSaveDebounce);
}

void DeskPersistence::writeStateNow() {
    if (!stateStore) return;
    stateStore->cancelPending();
    stateStore->writeNow();
}

void DeskPersistence::readSavedState() {
    // The running app names the store's own file; elsewhere the file of the home in force.
    if (!stateStore)
        stateStore = std::make_shared<StateStore>(wm.loop(), statePath.empty() ? Paths::join(Paths::appSupport(), "state.json")
                                                                           : statePath);
    savedState = StateStore::readSettingAside(stateStore->path());
}

}  // namespace vorn
