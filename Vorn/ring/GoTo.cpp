// Bringing a window forward: its workspace first when it is hidden on the display the user is at,
// then focus, then the tab.
#include "Vorn/ring/DeskNavigation.h"

#include "Vorn/base/Log.h"
#include "Vorn/tiling/TabReader.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/UserActions.h"

namespace vorn {

void DeskNavigation::goTo(WindowID id, std::optional<int> tab) {
    auto found = wm.windows.find(id);
    if (found == wm.windows.end()) return;
    // A copy, because the delayed step below runs when the map entry may have changed or gone.
    Managed w = found->second;
    auto display = wm.displays.find(w.display);
    if (!w.floating && display != wm.displays.end() && display->second->current != w.workspace &&
        wm.activeDisplay() == display->second.get()) {
        if (actions) actions->switchWorkspace(w.workspace);
    }
    std::weak_ptr<DeskNavigation> weak = weak_from_this();
    // Focus and tab wait 0.05 seconds, so they come after the workspace switch requested above.
    // The weak pointer turns the step into nothing if this part is gone by then.
    wm.loop().after(0.05, [weak, w, tab] {
        auto self = weak.lock();
        if (!self) return;
        self->wm.focusWindow(w.id, true);
        if (!tab) return;
        if (w.bundleID == cmuxBundle) return self->cmuxSelect(*tab + 1);
        if (!w.element) return;
        // The buttons are read again, as tabs may have closed since the candidates were listed; a
        // position past the end presses nothing.
        auto buttons = tabButtons(w.element);
        if (*tab >= 0 && *tab < int(buttons.size())) AXUIElementPerformAction(buttons[*tab], "AXPress");
    });
    Log::info("find → " + w.appName + " #" + std::to_string(id) + (tab ? " tab " + std::to_string(*tab + 1) : "") +
              " on workspace " + std::to_string(w.workspace + 1));
}

}  // namespace vorn
