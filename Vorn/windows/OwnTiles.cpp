// The system's own windows as tiles (web panels, the video tile, terminals, boards): made managed
// records with no Accessibility element, closed again by the operation their name calls for.
#include <fmt/format.h>

#include "Platform/desk/MouseLocation.h"
#include "Platform/system/Processes.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/AgentSideHooks.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::addNative(const std::shared_ptr<Window>& window, const std::string& name) {
    if (!window) return;
    const WindowID id = window->windowNumber();
    DisplayState* target = focused ? display(*focused) : nullptr;
    if (!target) {
        CGPoint mouse = deskPointFromAppKit(NSEventMouseLocation(), primaryHeight);
        for (const auto& key : displayOrder)
            if (auto d = displays.find(key); d != displays.end() && d->second->bounds.contains(mouse)) {
                target = d->second.get();
                break;
            }
    }
    if (!target && !displayOrder.empty())
        if (auto d = displays.find(displayOrder.front()); d != displays.end()) target = d->second.get();
    if (!target || windows.count(id)) return;
    Managed record;
    record.id = id;
    record.native = window;
    record.pid = Processes::currentID();
    record.appName = name;
    record.bundleID = Application::shared().identity().bundleIdentifier;
    record.display = target->key;
    record.workspace = target->current;
    storeWindow(std::move(record));
    std::optional<WindowID> near = pendingInsertNeighbour ? pendingInsertNeighbour : insertionTarget(*target);
    target->currentSpace().tree.insert(id, near);
    pendingInsertNeighbour.reset();
    window->orderFront();
    Log::info(fmt::format("+ {} #{} (native) on {}", name, id, target->key));
    scheduleLayout();
}

void WindowManager::closeOwnTile(const Managed& record) {
    const std::string& name = record.appName;
    if (agentHooks->detachTerm(record.id)) return;
    if (name == "VORN·TV") {
        setVideoTile(!video);
        if (auto saved = configFile().set("tv", "on", video ? "true" : "false"); !saved)
            return Log::warn("tv: not saved to vorn.toml — " + saved.error());
        persist();
    } else if (name == "VORN·DOC") {
        closeDocumentViewer();
    } else if (name == "VORN·DERODADODE") {
        agentHooks->closeLink();
    } else if (name == "VORN·MESSAGES") {
        closeMessages();
    } else if (name == "VORN·SETUP") {
        closeSetup();
    } else if (webPanels.count(name)) {
        toggleWebPanel(name);
    } else if (auto closer = ownTileClosers.find(name); closer != ownTileClosers.end()) {
        closer->second();
    }
}

}  // namespace vorn
