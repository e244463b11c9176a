// Moving one tile to another workspace of its display (the row menu, row drags, the strip with an
// armed trade, the move keys): out of its tree and centre set, into the target workspace's layout,
// parked at the display's parking corner when that workspace is hidden, then laid out and saved.
// A float goes with its frame: parked with the frame kept as it is when a workspace switch parks
// it, and back at that frame when its new workspace is shown.
#include <fmt/format.h>

#include "Vorn/base/Log.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskWorkspaces.h"

namespace vorn {

namespace {

// Out of the tree and centre set of workspace `from` of `display`.
void takeOut(DisplayState& display, int from, WindowID id) {
    if (from < 0 || from >= int(display.spaces.size())) return;
    WorkspaceState& old = *display.spaces[size_t(from)];
    old.tree.remove(id);
    old.master.centre.erase(id);
}

// A float to another workspace, its frame kept for when that workspace is shown; an exempt window
// floats over every workspace and so stays.
void moveFloat(DeskWorkspaces& workspaces, WindowID id, int workspace, DisplayState& shown) {
    DeskCore& wm = workspaces.wm;
    Managed record = wm.windows.at(id);
    if (record.exempt) {
        Log::info(fmt::format("\u21D2 {} #{} is exempt \u2014 it floats over every workspace, so it stays", record.appName, id));
        return;
    }
    const int from = record.workspace;
    record.workspace = workspace;
    wm.storeWindow(record);
    if (workspace != shown.current && from == shown.current) {
        if (auto frame = wm.currentFrame(wm.windows.at(id))) workspaces.floatHomes[id] = *frame;
        workspaces.park(id);
        if (wm.focused == id && wm.backendWindows) wm.backendWindows->keysToShown(shown);
    } else if (workspace == shown.current) {
        workspaces.returnFloats(shown, workspace);
    }
    Log::info(fmt::format("\u21D2 {} #{} (floating) to workspace {}", record.appName, id, workspace + 1));
    wm.consoleWindows->refreshList(shown);
    wm.persist();
}

}  // namespace

void DeskWorkspaces::moveWindow(WindowID id, int workspace) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    DisplayState* shown = wm.display(id);
    if (!shown || workspace < 0 || workspace >= int(shown->spaces.size()) || workspace == it->second.workspace) return;
    if (it->second.floating) {
        moveFloat(*this, id, workspace, *shown);
        return;
    }
    takeOut(*shown, it->second.workspace, id);
    it->second.workspace = workspace;
    wm.placement->insertIntoLayout(id);
    if (workspace != shown->current) park(id);
    Log::info(fmt::format("\u21D2 {} to workspace {}", it->second.appName, workspace + 1));
    wm.applyLayout(*shown, false, true);
    // A focused tile sent out of sight leaves the keys to what stays on the screen.
    if (workspace != shown->current && wm.focused == id && wm.backendWindows) wm.backendWindows->keysToShown(*shown);
    wm.consoleWindows->refreshList(*shown);
    wm.persist();
}

void DeskWorkspaces::moveWindowToDisplay(WindowID id, DisplayState& target, int workspace) {
    auto it = wm.windows.find(id);
    DisplayState* origin = wm.display(id);
    if (it == wm.windows.end() || !origin || workspace < 0 || workspace >= int(target.spaces.size())) return;
    if (origin == &target) return moveWindow(id, workspace);
    if (it->second.floating) {
        Log::info(fmt::format("\u21E2 {} #{} floats \u2014 it goes to another display by a drag, so it stays", it->second.appName, id));
        return;
    }
    takeOut(*origin, it->second.workspace, id);
    Managed record = it->second;
    record.display = target.key;
    record.workspace = workspace;
    const std::string app = record.appName;
    wm.storeWindow(std::move(record));
    wm.placement->insertIntoLayout(id);
    if (workspace != target.current) park(id);
    Log::info(fmt::format("\u21E2 {} moved to display {}, workspace {}", app, target.key, workspace + 1));
    wm.applyLayout(true);
    // The keys stay with it where it shows; out of sight, they go to what its old display shows.
    if (workspace != target.current && wm.focused == id && wm.backendWindows) wm.backendWindows->keysToShown(*origin);
    wm.consoleWindows->refreshList(*origin);
    wm.consoleWindows->refreshList(target);
    wm.persist();
}

}  // namespace vorn
