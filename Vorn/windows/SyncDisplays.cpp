// Display sync: new screens get a display state with chrome, known ones follow their screen's
// present geometry and show their chrome again, vanished ones are hidden during a sleep/wake flap
// and otherwise removed after a grace period; then the `display` event tells the subscribers.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Vorn/config/AppConfig.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskWeatherHooks.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/ScreenFacts.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/windows/DisplayFlaps.h"

namespace vorn {

namespace {

void showChrome(DisplayState& display, ConsoleWindows& consoles) {
    display.rails().orderFrontRegardless();
    display.handles().orderFrontRegardless();
    // The plain look keeps the console hidden.
    if (!Theme::plain) consoles.show(display.console());
    display.chromeVisible = true;
}

void hideChrome(DisplayState& display, ConsoleWindows& consoles) {
    display.rails().orderOut();
    display.handles().orderOut();
    consoles.hide(display.console());
    display.chromeVisible = false;
}

}  // namespace

void WindowManager::syncDisplays() {
    auto screens = NSScreen::screens();
    if (screens.empty()) {
        Log::info("displays: empty set (lock transition) — ignoring");
        return;
    }
    primaryHeight = screens.front().frame.height();
    const VornConfig& config = AppConfig::shared().effective();
    const double now = loop_.now();
    const bool flapping = DisplayFlaps::inFlapWindow(dormant, now, wokeAt);
    auto keys = DisplayIdentity::keys(ScreenFacts::of(screens));
    std::vector<std::string> seen;
    for (size_t i = 0; i < screens.size(); ++i) {
        const std::string& key = keys[i];
        if (auto known = displays.find(key); known != displays.end()) {
            seen.push_back(key);
            DisplayState& display = *known->second;
            // The key stays through a resolution, arrangement or Dock change; the tiling area, the
            // parking corner and the Dock strip follow the screen as it is now.
            display.refreshGeometry(screens[i], primaryHeight);
            if (!display.chromeVisible) {
                showChrome(display, *consoleWindows);
                mouseFocus->raiseFloats();
                Log::info("display " + key + " back after a flap — chrome restored");
            }
            continue;
        }
        if (flapping) {
            Log::info("display + " + key + " deferred — appeared during a sleep/wake flap");
            scheduleFlapReap();
            continue;
        }
        seen.push_back(key);
        auto display = std::make_unique<DisplayState>(screens[i], key, primaryHeight, consoleWindows);
        // The console chrome: its callbacks reach this manager, and a display connected later shows
        // the weather read already, not a placeholder until the next refresh...
        consoleWindows->connect(*display);
        // ...and the desktop picture the others show.
        if (weather) weather->dress(screens[i]);
        showChrome(*display, *consoleWindows);
        for (auto& space : display->spaces) {
            if (config.maxCentreColumns) space->master.maxCentreColumns = int(*config.maxCentreColumns);
            space->master.sideBySideMinWidth = config.minColumnWidth;
        }
        // A display connected later gets the layouts it had when the app started; its trees keep only
        // the tiles that are on it now (a saved id may be a tile of another display by now).
        if (persistence->savedState)
            if (auto saved = persistence->savedState->displays.find(key); saved != persistence->savedState->displays.end()) {
                persistence->restoreLayout(saved->second, *display);
                if (!restoring) persistence->keepOnlyTilesOf(*display, persistence->tilesOn(key));
            }
        if (config.minColumnWidthClamped && !warnedColumnFloor) {
            warnedColumnFloor = true;
            Log::warn("layout.min_column_width raised to the 500 px floor — narrower than that and an app's own "
                      "chrome pushes its content out of view");
        }
        Log::info(fmt::format("display {} {}×{} [{}]", key, std::lround(display->bounds.width()),
                              std::lround(display->bounds.height()), screens[i].localizedName));
        displays.emplace(key, std::move(display));
        mouseFocus->raiseFloats();
    }
    std::vector<std::string> gone;
    for (const auto& [key, display] : displays)
        if (std::find(seen.begin(), seen.end(), key) == seen.end()) gone.push_back(key);
    for (const std::string& key : gone) {
        DisplayState& display = *displays.at(key);
        if (flapping) {
            if (display.chromeVisible) {
                hideChrome(display, *consoleWindows);
                Log::info("display − " + key + " flapped during sleep/wake — chrome hidden, state kept");
            }
            scheduleFlapReap();
            continue;
        }
        if (pendingDisplayRemovals.count(key)) continue;
        pendingDisplayRemovals.insert(key);
        Log::info("display − " + key + " — removal deferred 6 s (power-transition flap?)");
        // The window server has moved the windows off the gone screen, the parked ones too: those
        // wait parked on a screen that exists.
        workspaces->parking.parkHidden(display);
        std::weak_ptr<WindowManager> weak = weak_from_this();
        loop_.after(DisplayFlaps::removalGrace, [weak, key] {
            auto self = weak.lock();
            if (!self) return;
            self->pendingDisplayRemovals.erase(key);
            auto current = DisplayIdentity::keys(ScreenFacts::of(NSScreen::screens()));
            if (std::find(current.begin(), current.end(), key) != current.end()) {
                Log::info("display " + key + " came back — flap absorbed, nothing moved");
                self->syncDisplays();
            } else {
                self->removeDisplay(key);
            }
        });
    }
    if (!seen.empty()) displayOrder = seen;
    refreshChromeIDs();
    AppConfig::shared().environmentChanged();
    scheduleLayout();
    if (events && events->hasSubscribers()) {
        EventStream::Rows rows;
        for (const auto& [key, display] : displays)
            rows.push_back({{"key", key},
                            {"name", display->screen.localizedName},
                            {"workspace", std::to_string(display->current + 1)}});
        events->publish(EventStream::Event("display", {{"displays", rows}}));
    }
}

void WindowManager::scheduleFlapReap() {
    if (flapReapPending) return;
    flapReapPending = true;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    loop_.after(DisplayFlaps::reapDelay(loop_.now(), wokeAt), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->flapReapPending = false;
        if (!self->dormant) self->syncDisplays();
    });
}

void WindowManager::refreshChromeIDs() {
    // A window the window server has not numbered yet is 0, which names no window: left out.
    std::set<WindowID> ids;
    auto add = [&](auto number) {
        if (number > 0) ids.insert(WindowID(number));
    };
    for (auto& [key, display] : displays) {
        add(display->rails().windowNumber());
        add(display->handles().windowNumber());
        if (display->consolePtr() && consoleWindows) add(consoleWindows->windowNumber(display->console()));
    }
    chromeIDs = std::move(ids);
}

// Retiring a display that is confirmed gone: its chrome closes and its windows move to the first
// remaining display. Tiles of the workspace it showed join the workspace the target shows, so they
// stay in sight; tiles of its hidden workspaces keep their index and stay hidden.
void WindowManager::removeDisplay(const std::string& key) {
    auto it = displays.find(key);
    if (it == displays.end()) return;
    Log::info("display - " + key + " (confirmed gone)");
    std::unique_ptr<DisplayState> retired = std::move(it->second);
    displays.erase(it);
    retired->retire();
    std::string target;
    for (const std::string& k : displayOrder)
        if (displays.count(k)) {
            target = k;
            break;
        }
    if (target.empty() && !displays.empty()) target = displays.begin()->first;
    if (target.empty()) {
        scheduleLayout();
        return;
    }
    const int shownThere = displays.at(target)->current;
    WorkspaceState& retiredShown = retired->currentSpace();
    for (auto& [id, record] : windows) {
        if (record.display != key) continue;
        record.display = target;
        if (record.workspace == retired->current) record.workspace = shownThere;
        retiredShown.tree.remove(id);
        retiredShown.master.centre.erase(id);
        if (!record.floating) placement->insertIntoLayout(id);
    }
    scheduleLayout();
}

}  // namespace vorn
