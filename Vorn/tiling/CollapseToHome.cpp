// The home collapse: when workspace 1 of a display ran empty, the first workspace that still holds
// windows moves into it whole (tree shape, ratios and master-centre settings), so the user's
// windows are where a fresh look finds them.
#include <fmt/format.h>

#include <algorithm>

#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiling/VornWindowsHome.h"
#include "Vorn/windows/CollapseToHome.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/WorkspaceFloats.h"

namespace vorn {

// Moves the tiles of the lowest later workspace that has some into an empty first workspace of the
// same display. The source's layout is copied before the source is emptied, then the window
// records are retagged, and only then do the layout pass, console refresh, focus and persist run
// on the new state. False means nothing was changed. A separate check reads the saved panel
// settings and tells whether an open panel belongs to the first workspace.
bool collapseToHome(DeskCore& desk, DisplayState& display, const std::string& reason) {
    if (desk.dormant || display.spaces.size() < 2 || !display.spaces[0]->tree.isEmpty()) return false;
    // Only trees are tested, so a workspace holding nothing but floats is passed over. With tiles
    // first found in the third workspace, k is 2 and the log says 3.
    int k = 1;
    while (k < int(display.spaces.size()) && display.spaces[size_t(k)]->tree.isEmpty()) ++k;
    if (k >= int(display.spaces.size())) return false;
    WorkspaceState& home = *display.spaces[0];
    WorkspaceState& from = *display.spaces[size_t(k)];
    // Taken before the source tree is emptied, because the retagging further down still needs the
    // ids.
    const std::vector<WindowID> ids = from.tree.ids();
    home.tree.restore(from.tree.snapshot(), std::set<WindowID>(ids.begin(), ids.end()));
    home.layoutKind = from.layoutKind;
    home.master.setLeftFrac(std::clamp(from.master.leftFrac(), 0.08, 0.65));
    home.master.setRightFrac(std::clamp(from.master.rightFrac(), 0.08, 0.65));
    home.master.centre = from.master.centre;
    home.master.setWeights(from.master.weights());
    home.master.centreStacked = from.master.centreStacked;
    home.master.centreStackedBy = from.master.centreStackedBy;
    home.master.centreOrientationLocked = from.master.centreOrientationLocked;
    home.master.maxCentreColumns = from.master.maxCentreColumns;
    // Emptied only after the copy; otherwise the same windows would be tiles of two workspaces.
    from.tree.restore(std::nullopt, {});
    from.master.centre.clear();
    from.master.setWeights({});
    from.master.centreStacked = false;
    from.master.centreStackedBy.reset();
    for (WindowID id : ids)
        if (auto it = desk.windows.find(id); it != desk.windows.end()) it->second.workspace = 0;
    // The workspace's floats go with its tiles.
    for (WindowID id : WorkspaceFloats::of(desk.windows, display, k)) desk.windows.at(id).workspace = 0;
    // The view moves along with the windows it was showing, and must do so before the layout pass.
    if (display.current == k) display.current = 0;
    Log::info(fmt::format("home: workspace {} → 1 ({} window(s); {})", k + 1, ids.size(), reason));
    desk.applyLayout(display, false, true);
    desk.consoleWindows->refreshList(display);
    if (display.current == 0)
        if (auto shown = home.tree.ids(); !shown.empty()) desk.focusWindow(shown.front(), true);
    desk.persist();
    return true;
}

bool vornWindowsReturnHome() {
    auto& defaults = UserDefaults::standard();
    for (const char* panel : {"bridge", "multi"}) {
        if (!defaults.boolFor(std::string(panel) + ".open", false)) continue;
        // A panel with no saved workspace counts as being at home.
        auto workspace = defaults.integer(std::string(panel) + ".workspace");
        if (!workspace || *workspace == 0) return true;
    }
    return false;
}

}  // namespace vorn
