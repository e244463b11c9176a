// The window server's window list as the window manager reads it: whether one window is on screen,
// and every window with its bounds and on-screen flag.
#include "Platform/desk/WindowList.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

std::optional<bool> WindowManager::onScreen(WindowID id) {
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

std::optional<std::map<WindowID, LiveWindow>> WindowManager::liveWindows() {
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID);
    if (!list) return std::nullopt;
    std::map<WindowID, LiveWindow> live;
    for (const CFValue& entry : *list) {
        const CFDictionary* info = entry.dictionary();
        if (!info) continue;
        auto number = info->find(kCGWindowNumber);
        auto bounds = info->find(kCGWindowBounds);
        if (number == info->end() || bounds == info->end() || !bounds->second.dictionary()) continue;
        auto id = number->second.integer();
        if (!id || *id < 0 || *id > int64_t(UINT32_MAX)) continue;
        const CFDictionary& box = *bounds->second.dictionary();
        auto coordinate = [&box](const char* key) {
            auto it = box.find(key);
            return it == box.end() ? 0.0 : it->second.number().value_or(0);
        };
        LiveWindow window;
        window.bounds = Rect{coordinate("X"), coordinate("Y"), coordinate("Width"), coordinate("Height")};
        auto shown = info->find(kCGWindowIsOnscreen);
        window.onScreen = shown != info->end() && shown->second.boolean() && *shown->second.boolean();
        live[WindowID(*id)] = window;
    }
    return live;
}

}  // namespace vorn
