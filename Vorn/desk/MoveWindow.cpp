// Moving one tile to another workspace of its display (the row menu, row drags, the strip with an
// armed trade, the move keys): out of its tree and centre set, into the target workspace's layout,
// parked at the display's parking corner when that workspace is hidden, then laid out and saved.
#include <fmt/format.h>

#include "Vorn/base/Log.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskWorkspaces.h"

namespace vorn {

void DeskWorkspaces::moveWindow(WindowID id, int workspace) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end() || it->second.floating) return;
    DisplayState* shown = wm.display(id);
    if (!shown || workspace < 0 || workspace >= int(shown->spaces.size()) || workspace == it->second.workspace) return;
    const int from = it->second.workspace;
    if (from >= 0 && from < int(shown->spaces.size())) {
        WorkspaceState& old = *shown->spaces[size_t(from)];
        old.tree.remove(id);
        old.master.centre.erase(id);
    }
    it->second.workspace = workspace;
    wm.placement->insertIntoLayout(id);
    if (workspace != shown->current) park(id);
    Log::info(fmt::format("\u21D2 {} to workspace {}", it->second.appName, workspace + 1));
    wm.applyLayout(*shown, false, true);
    wm.consoleWindows->refreshList(*shown);
    wm.persist();
}

}  // namespace vorn
