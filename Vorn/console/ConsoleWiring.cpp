// A display's console reports every click through one of its callback slots; the consoles' part
// connects the slots to the window manager's actions (and a new console's bar to the weather read
// already), builds a window row's context menu, assigns a traded window to a workspace picked on the
// strip, and installs the Command-W monitor that closes the app's own tiles. Every callback holds
// the manager weakly and does nothing once it is gone.
#include <fmt/format.h>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Window.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DeskConsoleWindows.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskCards.h"
#include "Vorn/windows/DeskWeatherHooks.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/text/UnicodeText.h"
#include "Vorn/windows/DeskServiceHooks.h"
#include "Vorn/windows/MoveFocusedTile.h"

namespace vorn {

namespace {

constexpr uint16_t kKeyW = 13;

// The console keeps its rectangles in desk coordinates (top-left origin), which is what the cards
// are anchored with.
Rect deskRect(const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }

}  // namespace

// Cards are started on first use. startCards has to leave cards set before it returns, because the
// result is dereferenced straight away.
DeskCards& DeskConsoleWindows::deskCards() {
    if (!cards) wm.services->startCards();
    return *cards;
}

// Clicking the readout of the card already showing closes it; any other kind replaces whatever is
// up. With "cal" showing, a click that asks for "wifi" closes the first and shows the second at
// its own width. showing() must be read before close(), or a second click on one readout would
// reopen its card.
void DeskConsoleWindows::toggleCard(const std::string& kind, double width, const Rect& anchor) {
    DeskCards& shown = deskCards();
    if (shown.showing() == kind) {
        shown.close();
        return;
    }
    shown.close();
    shown.show(kind, width, anchor);
}

void DeskConsoleWindows::connect(DisplayState& display) {
    zeraConsole(display);
    if (wm.weather)
        if (auto reading = wm.weather->reading()) display.console().updateWeather(reading);
}

// The slots live inside the console's own state, so they hold the console weakly: a strong pointer
// there would keep the console alive through itself. The display is remembered by a copy of its
// key and looked up on each click, so no callback touches a DisplayState that has since been
// removed.
void DeskConsoleWindows::zeraConsole(DisplayState& display) {
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    std::weak_ptr<ConsoleWindow> console = display.consolePtr();
    ConsoleWindow::State& slots = display.console().s;
    const std::string key = display.key;
    // The display a slot acts on, while both the manager and the display are here.
    auto on = [weak, key](auto&& act) {
        auto wm = weak.lock();
        if (!wm) return;
        auto it = wm->displays.find(key);
        if (it == wm->displays.end()) return;
        act(*wm, *it->second);
    };
    slots.onFocus = [weak](uint32_t id) {
        if (auto wm = weak.lock()) wm->focusWindow(id, true);
    };
    slots.onToggle = [weak](const ConsoleWindow::WindowItem& row) {
        if (auto wm = weak.lock()) wm->toggleExempt(row.bundleID, row.id);
    };
    slots.onTrade = [on](const ConsoleWindow::WindowItem& row) {
        on([&](DeskCore& wm, DisplayState& d) { wm.drags->tradeClick(row.id, d); });
    };
    slots.onRowMenu = [on](const ConsoleWindow::WindowItem& row, CGPoint point) {
        on([&](DeskCore& wm, DisplayState& d) { deskConsoleWindows(wm).rowMenu(row.id, point, d); });
    };
    slots.onPin = [weak](const ConsoleWindow::WindowItem& row) {
        if (auto wm = weak.lock()) wm->commands->pinAction(row.id, deskConsoleWindows(*wm).pinnedInCentre(row.id));
    };
    // n counts from zero. While a trade is armed, a click on the strip first sends the armed
    // window to that workspace and then switches there. The id is passed by value, which matters
    // because assignWorkspace clears the armed trade before it uses the id.
    slots.onWorkspace = [weak](int n) {
        auto wm = weak.lock();
        if (!wm) return;
        if (wm->drags->tradeArmed) deskConsoleWindows(*wm).assignWorkspace(wm->drags->tradeArmed->id, n);
        if (auto& actions = deskConsoleWindows(*wm).actions) actions->switchWorkspace(n);
    };
    slots.onLayout = [on, console] {
        on([&](DeskCore& wm, DisplayState& d) {
            auto shown = console.lock();
            wm.commands->openLayoutPicker(&d, shown ? std::optional<Rect>(deskRect(shown->s.layRect)) : std::nullopt);
        });
    };
    // Pads 0-3 move the focused tile up, down, left, right; the centre pad toggles its centre pin.
    slots.onNav = [weak](int direction) {
        auto wm = weak.lock();
        if (!wm) return;
        if (direction >= 0 && direction <= 3) moveFocusedTile(*wm, direction);
        else if (direction == 4 && wm->focused) wm->commands->setCentre(*wm->focused, std::nullopt);
    };
    // Wraps a card toggle so that it runs only while the manager, the display and the console all
    // exist. The toggle gets the console's state at the click, so a card is anchored where its
    // readout stands then, not where it stood when the slots were set.
    auto card = [on, console](auto toggle) {
        return [on, console, toggle] {
            on([&](DeskCore& wm, DisplayState&) {
                if (auto shown = console.lock()) toggle(wm, shown->s);
            });
        };
    };
    slots.onCog = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).deskCards().toggleWidgets(deskRect(s.cogRect)); });
    slots.onStardate = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).toggleCard("cal", 336, deskRect(s.stardateRect)); });
    slots.onTemp = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).deskCards().toggleThermals(deskRect(s.tempRect)); });
    slots.onAI = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).deskCards().toggleAI(deskRect(s.aiRect)); });
    slots.onComms = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).deskCards().toggleComms(deskRect(s.commsRect)); });
    slots.onWeather = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).deskCards().toggleWeather(deskRect(s.weatherRect)); });
    slots.onWiFi = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).toggleCard("wifi", 306, deskRect(s.wfRect)); });
    slots.onSSD = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).toggleCard("vol", 330, deskRect(s.ssdRect)); });
    slots.onCPU = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).toggleCard("cpu", 330, deskRect(s.cpuRect)); });
    slots.onMEM = card([](DeskCore& wm, const ConsoleWindow::State& s) { deskConsoleWindows(wm).toggleCard("mem", 360, deskRect(s.memRect)); });
    slots.onApp = [weak] {
        if (auto wm = weak.lock()) wm->commands->showFind();
    };
    slots.onMic = [weak] {
        auto wm = weak.lock();
        if (!wm) return;
        if (deskConsoleWindows(*wm).askListen) deskConsoleWindows(*wm).askListen();
        else Log::info("interim: ask.listen()");
    };
    slots.onDash = [weak](const std::string& name) {
        auto wm = weak.lock();
        if (!wm) return;
        auto& actions = deskConsoleWindows(*wm).actions;
        if (!actions || !actions->canPerform()) return;
        if (auto action = Hotkeys::actionNamed(name)) actions->perform(*action);
    };
    display.console().set(std::nullopt,
                          display.currentSpace().layoutKind == LayoutKind::masterCenter ? "MASTER\u00B7C" : "DWINDLE",
                          wm.gapScale);
}

// Looks only at the current space of the display that holds the window; a window no display holds
// counts as unpinned.
bool DeskConsoleWindows::pinnedInCentre(WindowID id) {
    DisplayState* holder = wm.display(id);
    return holder && holder->currentSpace().master.centre.count(id) > 0;
}

// Builds the menu from the window's state at this moment; an unknown id gives null and no menu.
// The items capture ids and the display's key instead of references, since the window or display
// may be gone by the time one is chosen.
std::shared_ptr<Menu> DeskConsoleWindows::rowMenu(WindowID id, CGPoint point, DisplayState& display) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return nullptr;
    const bool floating = it->second.floating;
    const int own = it->second.workspace;
    const bool pinned = pinnedInCentre(id);
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    auto menu = std::make_shared<Menu>("");
    // With auto-enabling on, the menu would decide for itself which items are live and override
    // the isEnabled values set below.
    menu->autoenablesItems = false;
    auto workspaces = std::make_shared<Menu>("Move to Workspace");
    workspaces->autoenablesItems = false;
    const int count = std::min(int(display.spaces.size()), 9);
    for (int n = 0; n < count; ++n) {
        // A tiled window cannot be sent where it already is, but a floating one can, since
        // choosing its own workspace tiles it there. With own = 2, the entry "3  (here)" is
        // disabled for a tiled window and enabled for a floating one.
        const bool here = n == own && !floating;
        auto item = workspaces->addItem(std::to_string(n + 1) + (n == own ? "  (here)" : ""), [weak, id, n](MenuItem&) {
            auto wm = weak.lock();
            if (!wm) return;
            auto w = wm->windows.find(id);
            if (w != wm->windows.end() && w->second.floating) wm->commands->tileFloating(id, n);
            else wm->workspaces->moveWindow(id, n);
            if (auto& actions = deskConsoleWindows(*wm).actions) actions->switchWorkspace(n);
        });
        item->isEnabled = !here;
    }
    auto move = menu->addItem("Move to Workspace");
    move->setSubmenu(workspaces);
    const std::string key = display.key;
    auto trade = menu->addItem("Trade Places", [weak, id, key](MenuItem&) {
        auto wm = weak.lock();
        if (!wm) return;
        if (auto d = wm->displays.find(key); d != wm->displays.end()) wm->drags->tradeClick(id, *d->second);
    });
    trade->isEnabled = !floating;
    // pinned is captured along with the title, so the choice acts on the state the item showed,
    // even if the pin changed while the menu was open.
    auto pin = menu->addItem(pinned ? "Release from Centre" : "Pin to Centre", [weak, id, pinned](MenuItem&) {
        if (auto wm = weak.lock()) wm->commands->pinAction(id, pinned);
    });
    pin->isEnabled = !floating;
    menu->popUp(nullptr, point, display.console().contentView().get());
    return menu;
}

// Moves the window and, when its app has a bundle ID, sets a rule for that app. The trade is
// cleared first, so it ends even if the window has gone. Workspaces count from zero here and from
// one in rules and messages: 2 becomes "workspace 3".
void DeskConsoleWindows::assignWorkspace(WindowID id, int workspace) {
    wm.drags->clearTrade();
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    wm.workspaces->moveWindow(id, workspace);
    // Looked up again because the move may change the map and leave the old iterator invalid.
    it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    const std::string app = UnicodeText::upper(it->second.appName);
    if (it->second.bundleID) {
        AppConfig& config = wm.configFile();
        if (auto saved = config.setRule(*it->second.bundleID, "workspace " + std::to_string(workspace + 1)); !saved)
            Log::warn("workspace rule for " + *it->second.bundleID + " not saved: " + saved.error());
        // Placement works from its own rules field, which has to be refilled for the new rule to
        // count from now on.
        wm.placement->rules = config.effective().rules;
        flashEveryConsole(wm.consoleSink, fmt::format("{} \u2192 WORKSPACE {} \u00B7 ASSIGNED", app, workspace + 1));
    } else {
        flashEveryConsole(wm.consoleSink, fmt::format("{} \u2192 WORKSPACE {}", app, workspace + 1));
    }
}

// Installs the monitor once; later calls return at once. Returning the event passes it on as
// usual, and returning nullopt swallows it, which happens only after closeOwnTile has been called
// for one of the app's own tiles.
void DeskConsoleWindows::installCmdW() {
    if (cmdWMonitor) return;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    cmdWMonitor = Application::shared().addLocalMonitor(eventMask(EventType::keyDown), [weak](const Event& e) -> std::optional<Event> {
        auto wm = weak.lock();
        if (!wm || e.keyCode != kKeyW) return e;
        // Caps Lock, keypad and Function bits are dropped before the comparison, so Command-W
        // works with Caps Lock on, while Command-Shift-W leaves an extra bit and passes through.
        const uint64_t ignored = NSEventModifierFlagCapsLock | NSEventModifierFlagNumericPad | NSEventModifierFlagFunction;
        const uint64_t held = e.modifierFlags & NSEventModifierFlagDeviceIndependentFlagsMask & ~ignored;
        if (held != NSEventModifierFlagCommand) return e;
        Application& app = Application::shared();
        Window* window = e.windowNumber ? app.windowWithNumber(e.windowNumber) : nullptr;
        if (!window) window = app.keyWindow();
        if (!window) return e;
        auto it = wm->windows.find(window->windowNumber());
        if (it == wm->windows.end() || !it->second.native) return e;
        // A copy, so the record stays valid even if closing erases it from the map.
        const Managed record = it->second;
        wm->closeOwnTile(record);
        return std::nullopt;
    });
}

// Needs consoleWindows to be set; a part of another type makes the cast throw std::bad_cast.
DeskConsoleWindows& deskConsoleWindows(DeskCore& wm) { return dynamic_cast<DeskConsoleWindows&>(*wm.consoleWindows); }

}  // namespace vorn
