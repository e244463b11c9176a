/*
 * Switches the active display to another workspace in a fixed order: park the old windows, lay out
 * the new ones, then focus and save. An index out of range or already shown changes nothing.
 */
#include "Vorn/shell/InterimWorkspaceSwitch.h"

#include <algorithm>

#include "Vorn/shell/Log.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void interimSwitchWorkspace(WindowManager& wm, int index) {
    DisplayState* display = wm.activeDisplay();
    if (!display || index < 0 || index >= DisplayState::workspaceCount || index == display->current) return;
    // The maximum keeps a later quiet deadline that is already set from being shortened.
    wm.followQuietUntil = std::max(wm.followQuietUntil, wm.loop().now() + 0.8);
    const int from = display->current;
    // Collected before current changes, because currentSpace() afterwards means the workspace
    // being shown.
    auto leaving = display->currentSpace().tree.ids();
    display->current = index;
    // One point inside both edges: a visible frame ending at 1920 by 1080 parks windows at 1919,
    // 1079.
    const CGPoint corner{display->visible.maxX() - 1, display->visible.maxY() - 1};
    for (WindowID id : leaving) {
        auto it = wm.windows.find(id);
        if (it == wm.windows.end() || !it->second.element || !it->second.actor) continue;
        wm.lastWrite[id] = wm.loop().now();
        it->second.actor->setFrame(id, it->second.element, corner, std::nullopt);
        if (auto known = wm.knownFrames.find(id); known != wm.knownFrames.end()) {
            known->second.x = corner.x;
            known->second.y = corner.y;
        }
    }
    Log::info("workspace \u2192 " + std::to_string(index + 1) + " on " + display->key);
    if (wm.events)
        wm.events->publish(EventStream::Event(
            "workspace", {{"from", int64_t(from + 1)}, {"to", int64_t(index + 1)}, {"display", display->key}}));
    wm.applyLayout(*display, false, true);
    wm.refreshList(*display);
    auto shown = display->currentSpace().tree.ids();
    if (!shown.empty()) {
        wm.focusWindow(shown.front(), true);
    } else {
        wm.setFocused(std::nullopt);
        wm.refreshList(*display);
    }
    wm.persist();
}

}  // namespace vorn
