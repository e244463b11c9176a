// The system's own windows as tiles (web panels, the video tile, terminals, boards): made managed
// records with no Accessibility element, closed again by the operation their name calls for; and
// closing whatever window a number names, the own tiles among them.
#include <fmt/format.h>

#include "Platform/desk/MouseLocation.h"
#include "Platform/system/Processes.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/AgentSideHooks.h"
#include "Vorn/windows/DeskOwnTiles.h"
#include "Vorn/windows/DeskServiceHooks.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

// Puts one of the program's own windows under management. The record gets a native window and no
// element, which is what closePanel later goes by, and the name becomes appName, which
// closeOwnTile matches to pick the closer.
void DeskCore::addNative(const std::shared_ptr<Window>& window, const std::string& name) {
    if (!window) return;
    const WindowID id = window->windowNumber();
    // The display with focus wins, then the one under the mouse, then the first in displayOrder.
    DisplayState* target = focused ? display(*focused) : nullptr;
    if (!target) {
        // AppKit's mouse point is converted with primaryHeight before it is compared with the
        // display bounds.
        CGPoint mouse = deskPointFromAppKit(NSEventMouseLocation(), primaryHeight);
        for (const auto& key : displayOrder)
            if (auto d = displays.find(key); d != displays.end() && d->second->bounds.contains(mouse)) {
                target = d->second.get();
                break;
            }
    }
    if (!target && !displayOrder.empty())
        if (auto d = displays.find(displayOrder.front()); d != displays.end()) target = d->second.get();
    // With no display, or with a number already managed, nothing happens: the window is not even
    // brought to the front.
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
    // A pending neighbour takes precedence over the placement's own choice and is cleared after
    // this one insertion, so the next tile does not land beside it too.
    std::optional<WindowID> near = pendingInsertNeighbour ? pendingInsertNeighbour : placement->insertionTarget(*target);
    target->currentSpace().tree.insert(id, near);
    pendingInsertNeighbour.reset();
    window->orderFront();
    Log::info(fmt::format("+ {} #{} (native) on {}", name, id, target->key));
    scheduleLayout();
}

// Tries the closers in turn and stops at the first that takes the tile: terminals by window
// number, the others by name, with the services as the last resort.
void DeskCore::closeOwnTile(const Managed& record) {
    const std::string& name = record.appName;
    if (agentHooks->detachTerm(record.id)) return;
    if (name == "VORN·DERODADODE") return agentHooks->closeLink();
    if (ownTiles && ownTiles->close(name)) return;
    if (services) services->closeTile(name);
}

void DeskCore::closePanel(WindowID id) {
    auto found = windows.find(id);
    if (found == windows.end()) return;
    // A copy, so the record stays usable if closing the tile erases its entry from the map.
    const Managed record = found->second;
    if (record.native) return closeOwnTile(record);
    if (!record.element || !record.actor) return;
    Log::info("\u2715 close " + record.appName + " #" + std::to_string(id));
    AXUIElementRef element = record.element;
    // The press runs through the application's actor. The closure carries its own element and does
    // not touch the map.
    record.actor->write([element] {
        // A window without a close button is left as it is.
        if (auto button = AX::element(element, "AXCloseButton")) AXUIElementPerformAction(*button, "AXPress");
    });
}

}  // namespace vorn
