// Moving one tile to another workspace of its display (the row menu, row drags, the strip with an
// armed trade, the move keys): out of its tree and centre set, into the target workspace's layout,
// parked at the display's parking corner when that workspace is hidden, then laid out and saved.
#include <fmt/format.h>

#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::moveWindow(WindowID id, int workspace) {
    auto it = windows.find(id);
    if (it == windows.end() || it->second.floating) return;
    DisplayState* shown = display(id);
    if (!shown || workspace < 0 || workspace >= int(shown->spaces.size()) || workspace == it->second.workspace) return;
    const int from = it->second.workspace;
    if (from >= 0 && from < int(shown->spaces.size())) {
        WorkspaceState& old = *shown->spaces[size_t(from)];
        old.tree.remove(id);
        old.master.centre.erase(id);
    }
    it->second.workspace = workspace;
    placement->insertIntoLayout(id);
    if (workspace != shown->current) workspaces->park(id);
    Log::info(fmt::format("\u21D2 {} to workspace {}", it->second.appName, workspace + 1));
    applyLayout(*shown, false, true);
    consoleWindows->refreshList(*shown);
    persist();
}

}  // namespace vorn
