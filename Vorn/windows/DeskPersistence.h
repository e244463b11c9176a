#pragma once
// The desk state as a part of the desk: the whole desk captured as a desk state record and saved
// (debounced, or at once at quit), the state read at start and adopted, each display's saved
// workspaces applied and the saved windows fitted to the live ones after discovery, and the layout
// export the control socket serves. Its operations are the desk's (Vorn/desk/Persist.cpp,
// RestoreLayout.cpp, RestoreWindows.cpp, LayoutExportBuild.cpp) and the start's adoption
// (Vorn/windows/Start.cpp). Owned by the window manager and made with it; main thread only.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/desk/PersistedState.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DisplayState;
class LayoutExporter;
class StateStore;
class DeskCore;
struct LayoutExport;

class DeskPersistence {
public:
    explicit DeskPersistence(DeskCore& wm) : wm(wm) {}
    DeskPersistence(const DeskPersistence&) = delete;
    DeskPersistence& operator=(const DeskPersistence&) = delete;

    // The desk whose state this is; it owns this part.
    DeskCore& wm;

    // The desk state read at start; none when there was no readable file.
    std::optional<PersistedState> savedState;
    // The desk shape last taken from or written to the configuration file.
    std::optional<std::string> lastConfigShape;
    // Where start reads the desk state (the state store's file; tests point it elsewhere).
    std::string statePath;
    // The windows taken under management while the start-up restore ran.
    std::vector<WindowID> takenWhileRestoring;
    // The desk-state files (made with the control socket, Vorn/control/ControlSocket.h, or at start).
    std::shared_ptr<StateStore> stateStore;
    std::shared_ptr<LayoutExporter> layoutExporter;

    // The whole desk as a desk state record (finite numbers only).
    PersistedState captureState();
    // Quit: the pending debounced write is dropped and the latest state written at once.
    void writeStateNow();
    // Makes the state store when none is set (at `statePath`, else the usual file) and reads the
    // saved state from it, setting a bad file aside.
    void readSavedState();
    // Adopts the saved state's gap scale, chrome switch, learned minimums and display layouts.
    void adoptSavedState(const PersistedState& state);
    // A display's saved workspaces and current workspace.
    void restoreLayout(const PersistedState::DisplayLayout& layout, DisplayState& display);
    // After launch discovery: the saved floats, the trees fitted to the live tiles, new windows
    // inserted, hidden workspaces parked, the home check.
    void restoreWindows();
    // Every display's trees and centre sets keep only `tiles`; each kept tile's workspace follows
    // its tree.
    void keepOnlyTilesOf(DisplayState& display, const std::set<WindowID>& tiles);
    std::set<WindowID> tilesOn(const std::string& key) const;
    // Schedules the layout export (0.2 s, coalesced); what the export holds now.
    void writeLayoutJSON();
    LayoutExport layoutExport();
};

}  // namespace vorn
