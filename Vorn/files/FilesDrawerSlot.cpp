/*
 * Connects a files drawer to its tile: attach routes the drawer's callbacks to the tile, and tick
 * keeps the drawer on the current tab's folder.
 */
#include "Vorn/files/FilesDrawerSlot.h"

#include "Platform/ui/Window.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/files/FilesDrawer.h"
#include "Vorn/thoughts/DrawerSwitch.h"

namespace vorn::FilesDrawerSlot {

std::shared_ptr<View> attach(LinkTile& tile) {
    auto drawer = FilesDrawer::make(CGRect(0, 0, 260, 400));
    // The callbacks hold the tile weakly, so a drawer kept by its tile does not keep that tile
    // alive in turn.
    std::weak_ptr<LinkTile> weak = tile.weak_from_this();
    drawer->onOpen = [weak](const std::string& path) {
        auto t = weak.lock();
        if (t && t->onOpenFile) t->onOpenFile(path);
    };
    drawer->onInsertPath = [weak](const std::string& path) {
        auto t = weak.lock();
        if (!t || !t->hailField) return;
        t->hailField->insert("[file: " + path + "] ");
        if (Window* w = t->hailField->window()) w->makeFirstResponder(t->hailField.get());
    };
    drawer->switcher->onClick = [weak] {
        if (auto t = weak.lock()) t->setDrawer(std::string("thoughts"));
    };
    return drawer;
}

// Does nothing unless the drawer is open in files mode.
void tick(LinkTile& tile) {
    auto drawer = std::dynamic_pointer_cast<FilesDrawer>(tile.filesDrawer);
    if (!drawer || !tile.filesOpen || tile.drawerMode != "files") return;
    auto* tab = tile.currentTab();
    const std::optional<std::string> folder = tab ? tab->cwd : std::nullopt;
    // With no tab the folder is empty, which clears the root. Comparing first avoids resetting the
    // tree on every tick.
    if (folder != drawer->root) drawer->setRoot(folder);
    // The change check runs on every third tick count only.
    if (tile.tick % 3 == 0) drawer->refreshIfChanged();
}

}  // namespace vorn::FilesDrawerSlot
