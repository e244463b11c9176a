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
#include "Vorn/windows/WindowMoves.h"
#include "Vorn/windows/WindowParking.h"
#include "Vorn/windows/WorkspaceFloats.h"

namespace vorn {

namespace {

// Out of the tree and centre set of workspace `from` of `display`.
void takeOut(DisplayState& display, int from, WindowID id) {
    if (from < 0 || from >= int(display.spaces.size())) return;
    WorkspaceState& old = *display.spaces[size_t(from)];
    old.tree.remove(id);
    old.master.centre.erase(id);
}

}  // namespace

void WindowMoves::moveFloat(WindowID id, int workspace, DisplayState& shown) {
    Managed record = desk.windows.at(id);
    // An exempt window floats over every workspace and so stays.
    if (record.exempt) {
        Log::info(fmt::format("\u21D2 {} #{} is exempt \u2014 it floats over every workspace, so it stays", record.appName, id));
        return;
    }
    const int from = record.workspace;
    record.workspace = workspace;
    desk.storeWindow(record);
    if (workspace != shown.current && from == shown.current) {
        floats.parkOne(id);
        if (desk.focused == id && desk.backendWindows) desk.backendWindows->keysToShown(shown);
    } else if (workspace == shown.current) {
        floats.bringBack(shown, workspace);
    }
    Log::info(fmt::format("\u21D2 {} #{} (floating) to workspace {}", record.appName, id, workspace + 1));
    desk.consoleWindows->refreshList(shown);
    desk.persist();
}

void WindowMoves::toWorkspace(WindowID id, int workspace) {
    auto it = desk.windows.find(id);
    if (it == desk.windows.end()) return;
    DisplayState* shown = desk.display(id);
    if (!shown || workspace < 0 || workspace >= int(shown->spaces.size()) || workspace == it->second.workspace) return;
    if (it->second.floating) {
        moveFloat(id, workspace, *shown);
        return;
    }
    takeOut(*shown, it->second.workspace, id);
    it->second.workspace = workspace;
    desk.placement->insertIntoLayout(id);
    if (workspace != shown->current) parking.park(id);
    Log::info(fmt::format("\u21D2 {} to workspace {}", it->second.appName, workspace + 1));
    desk.applyLayout(*shown, false, true);
    // A focused tile sent out of sight leaves the keys to what stays on the screen.
    if (workspace != shown->current && desk.focused == id && desk.backendWindows) desk.backendWindows->keysToShown(*shown);
    desk.consoleWindows->refreshList(*shown);
    desk.persist();
}

void WindowMoves::toDisplay(WindowID id, DisplayState& target, int workspace) {
    auto it = desk.windows.find(id);
    DisplayState* origin = desk.display(id);
    if (it == desk.windows.end() || !origin || workspace < 0 || workspace >= int(target.spaces.size())) return;
    if (origin == &target) return toWorkspace(id, workspace);
    if (it->second.floating) {
        Log::info(fmt::format("\u21E2 {} #{} floats \u2014 it goes to another display by a drag, so it stays", it->second.appName, id));
        return;
    }
    takeOut(*origin, it->second.workspace, id);
    Managed record = it->second;
    record.display = target.key;
    record.workspace = workspace;
    const std::string app = record.appName;
    desk.storeWindow(std::move(record));
    desk.placement->insertIntoLayout(id);
    if (workspace != target.current) parking.park(id);
    Log::info(fmt::format("\u21E2 {} moved to display {}, workspace {}", app, target.key, workspace + 1));
    desk.applyLayout(true);
    // The keys stay with it where it shows; out of sight, they go to what its old display shows.
    if (workspace != target.current && desk.focused == id && desk.backendWindows) desk.backendWindows->keysToShown(*origin);
    desk.consoleWindows->refreshList(*origin);
    desk.consoleWindows->refreshList(target);
    desk.persist();
}

}  // namespace vorn
