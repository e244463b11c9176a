// Bringing a window forward: its workspace first when it is hidden on the display the user is at,
// then focus, then the tab.
#include "Vorn/base/Log.h"
#include "Vorn/tiling/TabReader.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::goTo(WindowID id, std::optional<int> tab) {
    auto found = windows.find(id);
    if (found == windows.end()) return;
    Managed w = found->second;
    auto display = displays.find(w.display);
    if (!w.floating && display != displays.end() && display->second->current != w.workspace &&
        activeDisplay() == display->second.get()) {
        if (hooks.switchWorkspace) hooks.switchWorkspace(w.workspace);
    }
    std::weak_ptr<WindowManager> weak = weak_from_this();
    loop().after(0.05, [weak, w, tab] {
        auto self = weak.lock();
        if (!self) return;
        self->focusWindow(w.id, true);
        if (!tab) return;
        if (w.bundleID == cmuxBundle) return self->cmuxSelect(*tab + 1);
        if (!w.element) return;
        auto buttons = tabButtons(w.element);
        if (*tab >= 0 && *tab < int(buttons.size())) AXUIElementPerformAction(buttons[*tab], "AXPress");
    });
    Log::info("find → " + w.appName + " #" + std::to_string(id) + (tab ? " tab " + std::to_string(*tab + 1) : "") +
              " on workspace " + std::to_string(w.workspace + 1));
}

}  // namespace vorn
