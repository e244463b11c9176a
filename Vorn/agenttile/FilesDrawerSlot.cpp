/*
 * Connects a FilesDrawer to the agent tile without either knowing the other's details. `attach`
 * builds the drawer and routes its callbacks to the tile through weak pointers, so the drawer does
 * not keep the tile alive. After that, `tick` pushes state the other way, from the current tab and
 * the transcript into the drawer. `tick` and `retheme` find the drawer again by casting the tile's
 * slot, and do nothing if it holds another kind of view.
 */
#include "Vorn/agenttile/FilesDrawerSlot.h"

#include "Platform/ui/Window.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/files/FilesDrawer.h"
#include "Vorn/widgets/DrawerSwitch.h"
#include "VornCore/files/PathText.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::FilesDrawerSlot {

// The tile must already be owned by a shared pointer, or `weak_from_this` yields an empty pointer
// and the callbacks do nothing.
std::shared_ptr<View> attach(LinkTile& tile) {
    auto drawer = FilesDrawer::make(CGRect(0, 0, 260, 400));
    std::weak_ptr<LinkTile> weak = tile.weak_from_this();
    drawer->onOpen = [weak](const std::string& path) {
        auto t = weak.lock();
        if (t && t->onOpenFile) t->onOpenFile(path);
    };
    drawer->onInsertPath = [weak](const std::string& path) {
        auto t = weak.lock();
        if (!t || !t->hailField) return;
        t->hailField->insert("[file: " + path + "] ");
        // Moves the keyboard to the prompt, so typing goes on after the inserted path.
        if (Window* w = t->hailField->window()) w->makeFirstResponder(t->hailField.get());
    };
    drawer->onNote = [weak](const std::string& notice) {
        if (auto t = weak.lock()) t->flash(UnicodeText::upper(notice));
    };
    drawer->switcher->onClick = [weak] {
        if (auto t = weak.lock()) t->setDrawer(std::string("thoughts"));
    };
    return drawer;
}

void tick(LinkTile& tile) {
    auto drawer = std::dynamic_pointer_cast<FilesDrawer>(tile.filesDrawer);
    if (!drawer || !tile.filesOpen || tile.drawerMode != "files") return;
    auto* tab = tile.currentTab();
    const std::optional<std::string> folder = tab ? tab->cwd : std::nullopt;
    // The root is set only when it differs, and becomes none when there is no current tab.
    if (folder != drawer->root) drawer->setRoot(folder);
    // The files the agent changed in this session, as the transcript shows them (failed edits
    // changed nothing); rows match absolute paths, so a relative one is read in the session's folder.
    std::set<std::string> edited;
    for (const auto& item : tile.stream->items) {
        if (!item.change || item.failed || item.change->path.empty()) continue;
        const std::string& path = item.change->path;
        // With no folder known, a relative path is kept as it stands.
        edited.insert(path.front() == '/' || !folder ? path : PathText::joined(*folder, path));
    }
    drawer->setEdited(std::move(edited));
    if (tile.tick % 3 == 0) drawer->refreshIfChanged();
}

void retheme(LinkTile& tile) {
    if (auto drawer = std::dynamic_pointer_cast<FilesDrawer>(tile.filesDrawer)) drawer->retheme();
}

}  // namespace vorn::FilesDrawerSlot
