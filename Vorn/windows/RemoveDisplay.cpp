// Retiring a display that is confirmed gone: its chrome closes and its windows move to the first
// remaining display. Tiles of the workspace it showed join the workspace the target shows, so they
// stay in sight; tiles of its hidden workspaces keep their index and stay hidden.
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

void DeskCore::removeDisplay(const std::string& key) {
    auto it = displays.find(key);
    if (it == displays.end()) return;
    Log::info("display - " + key + " (confirmed gone)");
    std::unique_ptr<DisplayState> retired = std::move(it->second);
    displays.erase(it);
    retired->retire();
    std::string target;
    for (const std::string& k : displayOrder)
        if (displays.count(k)) {
            target = k;
            break;
        }
    if (target.empty() && !displays.empty()) target = displays.begin()->first;
    if (target.empty()) {
        scheduleLayout();
        return;
    }
    const int shownThere = displays.at(target)->current;
    WorkspaceState& retiredShown = retired->currentSpace();
    for (auto& [id, record] : windows) {
        if (record.display != key) continue;
        record.display = target;
        if (record.workspace == retired->current) record.workspace = shownThere;
        retiredShown.tree.remove(id);
        retiredShown.master.centre.erase(id);
        if (!record.floating) placement->insertIntoLayout(id);
    }
    scheduleLayout();
}

}  // namespace vorn
