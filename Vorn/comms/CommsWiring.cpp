// The window manager's one notification watcher: its change callback keeps the consoles (comms
// switch, unread count) and the status menu in step; a banner filed with the "route" route flashes
// its application's name on every console.
#include "Platform/files/UserDefaults.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

void WindowManager::startComms() {
    if (!comms) comms = CommsWatcher::make(UserDefaults::standard(), loop_);
    std::weak_ptr<WindowManager> weak = weak_from_this();
    comms->onChange = [weak] {
        if (auto wm = weak.lock()) wm->commsChanged();
    };
    comms->onFiled = [weak](const CommsItem& item) {
        if (auto wm = weak.lock()) wm->flashConsoles("COMMS \u00B7 " + UnicodeText::upper(item.app));
    };
    comms->start();
    commsChanged();
}

void WindowManager::commsChanged() {
    if (!comms) return;
    if (ConsoleWindow::commsOn != comms->enabled()) {
        // The switch shows in the consoles' build: every console is rebuilt with its chrome.
        ConsoleWindow::commsOn = comms->enabled();
        for (auto& [key, display] : displays) {
            display->console().retheme();
            renderChrome(*display, true);
            refreshBar(*display, std::nullopt);
        }
    }
    int unread = int(comms->queue.unread());
    for (auto& [key, display] : displays) {
        display->console().s.lastComms = unread;
        display->console().paintComms();
    }
    // The comms pad's click area may have come or gone.
    publishConsoleRects();
    if (commsMenuChanged) commsMenuChanged();
}

}  // namespace vorn
