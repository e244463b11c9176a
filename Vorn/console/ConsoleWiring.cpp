// A display's console reports every click through one of its callback slots; this connects the
// slots to the window manager's actions. Every callback holds the manager weakly and does nothing
// once it is gone. Slots whose action the manager does not offer yet (exemption toggle, trade, row
// menu, pin, layout picker, information cards, the ask engine) stay unset, which leaves their region
// of the console inert.
#include "Vorn/console/ConsoleClickRoute.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DisplayConsoles.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {

// The desk actions that move the focused tile up, down, left and right: nav pads 0 to 3.
constexpr Hotkeys::Action kNavActions[] = {Hotkeys::Action::moveUp2, Hotkeys::Action::moveDown2,
                                           Hotkeys::Action::moveLeft2, Hotkeys::Action::moveRight2};

}  // namespace

void WindowManager::zeraConsole(DisplayState& display) {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    ConsoleWindow::State& slots = display.console().s;
    slots.onFocus = [weak](uint32_t id) {
        if (auto wm = weak.lock()) wm->focusWindow(id, true);
    };
    slots.onWorkspace = [weak](int n) {
        if (auto wm = weak.lock(); wm && wm->hooks.switchWorkspace) wm->hooks.switchWorkspace(n);
    };
    slots.onNav = [weak](int direction) {
        // The pads run the same desk actions as the move keys; the centre pad (4) needs the centre pin.
        auto wm = weak.lock();
        if (!wm || direction < 0 || direction > 3 || !wm->performAction) return;
        wm->performAction(kNavActions[direction]);
    };
    std::weak_ptr<ConsoleWindow> console = display.consolePtr();
    slots.onApp = [weak, console] {
        auto wm = weak.lock();
        auto shown = console.lock();
        if (!wm || !shown) return;
        // The console keeps desk rectangles (top-down); the panel's anchor is the line under the slot
        // in screen coordinates (bottom-up).
        const CGRect& slot = shown->s.appRect;
        wm->toggleFindPanel(CGRect(slot.minX(), wm->primaryHeight - slot.maxY(), slot.width(), 0));
    };
    slots.onDash = [weak](const std::string& name) {
        auto wm = weak.lock();
        if (!wm || !wm->performAction) return;
        if (auto action = Hotkeys::actionNamed(name)) wm->performAction(*action);
    };
    // A shift-click on a window row arms or completes a trade; the row's pin releases or pins.
    slots.onTrade = [weak](const ConsoleWindow::WindowItem& item) {
        auto wm = weak.lock();
        if (!wm) return;
        if (DisplayState* shown = wm->display(item.id)) wm->tradeClick(item.id, *shown);
    };
    slots.onPin = [weak](const ConsoleWindow::WindowItem& item) {
        if (auto wm = weak.lock()) wm->pinAction(item.id, item.pinned);
    };
    display.console().set(std::nullopt,
                          display.currentSpace().layoutKind == LayoutKind::masterCenter ? "MASTER\u00B7C" : "DWINDLE",
                          gapScale);
}

void WindowManager::startConsoles() {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    consoleSink = std::make_shared<DisplayConsoles>(
        [weak](const std::string& key) -> ConsoleWindow* {
            auto wm = weak.lock();
            if (!wm) return nullptr;
            auto it = wm->displays.find(key);
            return it == wm->displays.end() ? nullptr : &it->second->console();
        },
        [weak](const std::function<void(ConsoleWindow&)>& each) {
            if (auto wm = weak.lock())
                for (auto& [key, display] : wm->displays) each(display->console());
        });
    consoleClicks = std::make_shared<ConsoleClickRoute>(
        loop_,
        [weak] {
            std::vector<ConsoleClickRoute::Target> out;
            if (auto wm = weak.lock())
                for (const auto& key : wm->displayOrder)
                    if (auto it = wm->displays.find(key); it != wm->displays.end())
                        out.push_back({&it->second->console(), it->second->bounds});
            return out;
        },
        [weak] {
            auto wm = weak.lock();
            return wm && wm->chromeOn && !Theme::plain;
        });
    // Once the bar tap routes rail clicks, window rows are its own: it clicks them and drags them out.
    consoleClicks->rowsToBarTap = [weak] {
        auto wm = weak.lock();
        return wm && wm->railClick && wm->barTap->armed();
    };
    refreshAllLists();
    for (auto& [key, display] : displays) refreshBar(*display, std::nullopt);
}

}  // namespace vorn
