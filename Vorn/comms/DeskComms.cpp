#include "Vorn/comms/DeskComms.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

void DeskComms::start() {
    if (!watcher) watcher = CommsWatcher::make(UserDefaults::standard(), wm.loop());
    // The manager owns this part: while it lives, so does the part.
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    watcher->onChange = [weak, this] {
        if (auto self = weak.lock()) changed();
    };
    watcher->onFiled = [weak](const CommsItem& item) {
        if (auto self = weak.lock()) self->consoleWindows->flash("COMMS \u00B7 " + UnicodeText::upper(item.app));
    };
    // Switched on where the notifications cannot be watched: every console says what is missing.
    watcher->onUnwatched = [weak](const std::string& missing) {
        if (auto self = weak.lock()) self->consoleWindows->flash("COMMS \u00B7 " + UnicodeText::upper(missing));
    };
    watcher->start();
    changed();
}

void DeskComms::changed() {
    if (!watcher) return;
    if (ConsoleWindow::commsOn != watcher->enabled()) {
        // The switch shows in the consoles' build: every console is rebuilt with its chrome.
        ConsoleWindow::commsOn = watcher->enabled();
        for (auto& [key, display] : wm.displays) {
            display->console().retheme();
            wm.renderChrome(*display, true);
            wm.consoleWindows->refreshBar(*display, std::nullopt);
        }
    }
    int unread = int(watcher->queue.unread());
    for (auto& [key, display] : wm.displays) {
        display->console().s.lastComms = unread;
        display->console().paintComms();
    }
    // The comms pad's click area may have come or gone.
    wm.consoleWindows->publishRects();
    if (menuChanged) menuChanged();
}

}  // namespace vorn
