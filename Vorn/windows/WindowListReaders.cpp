// The window server's window list as the window manager reads it: whether one window is on screen,
// and every window with its bounds and on-screen flag (read as the window server's entries, without
// the list's dictionaries).
#include "Platform/desk/WindowList.h"
#include "Platform/desk/WindowSystem.h"
#include "Vorn/windows/WindowListReaders.h"

namespace vorn {

std::optional<bool> windowOnScreen(WindowID id) {
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, id);
    if (!list) return std::nullopt;
    for (const CFValue& entry : *list) {
        const CFDictionary* info = entry.dictionary();
        if (!info) continue;
        auto number = info->find(kCGWindowNumber);
        if (number == info->end() || number->second.integer() != int64_t(id)) continue;
        auto shown = info->find(kCGWindowIsOnscreen);
        return shown != info->end() && shown->second.boolean() && *shown->second.boolean();
    }
    return std::nullopt;
}

std::optional<std::map<WindowID, LiveWindow>> liveWindows() {
    thread_local std::vector<WindowListEntry> list;
    if (!readWindowList(list)) return std::nullopt;
    return liveWindows(list);
}

std::map<WindowID, LiveWindow> liveWindows(const std::vector<WindowListEntry>& list) {
    std::map<WindowID, LiveWindow> live;
    for (const WindowListEntry& entry : list) {
        // A later entry with the same number replaces the earlier one.
        LiveWindow& window = live[WindowID(entry.number)];
        window.bounds = Rect{entry.bounds.minX(), entry.bounds.minY(), entry.bounds.width(), entry.bounds.height()};
        window.onScreen = entry.onScreen;
    }
    return live;
}

}  // namespace vorn
