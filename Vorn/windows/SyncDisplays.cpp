// Display sync: new screens get a display state with chrome, known ones show their chrome again.
#include <fmt/format.h>

#include <cmath>

#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/shell/Log.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/tiling/HandlesWindow.h"
#include "Vorn/windows/ScreenFacts.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::syncDisplays() {
    auto screens = NSScreen::screens();
    if (screens.empty()) {
        Log::info("displays: empty set (lock transition) — ignoring");
        return;
    }
    primaryHeight = screens.front().frame.height();
    const VornConfig& config = AppConfig::shared().effective();
    auto keys = DisplayIdentity::keys(ScreenFacts::of(screens));
    std::vector<std::string> seen;
    for (size_t i = 0; i < screens.size(); ++i) {
        const std::string& key = keys[i];
        seen.push_back(key);
        if (auto known = displays.find(key); known != displays.end()) {
            DisplayState& display = *known->second;
            if (!display.chromeVisible) {
                display.rails().orderFrontRegardless();
                display.handles().orderFrontRegardless();
                if (!Theme::plain) display.console().orderFrontRegardless();
                display.chromeVisible = true;
                Log::info("display " + key + " back after a flap — chrome restored");
            }
            continue;
        }
        auto display = std::make_unique<DisplayState>(screens[i], key, primaryHeight);
        display->rails().orderFrontRegardless();
        display->handles().orderFrontRegardless();
        // The console chrome: its callbacks reach this manager; the plain look keeps it hidden.
        zeraConsole(*display);
        if (!Theme::plain) display->console().orderFrontRegardless();
        display->chromeVisible = true;
        for (auto& space : display->spaces) {
            if (config.maxCentreColumns) space->master.maxCentreColumns = int(*config.maxCentreColumns);
            space->master.sideBySideMinWidth = config.minColumnWidth;
        }
        if (config.minColumnWidthClamped && !warnedColumnFloor) {
            warnedColumnFloor = true;
            Log::warn("layout.min_column_width raised to the 500 px floor — narrower than that and an app's own "
                      "chrome pushes its content out of view");
        }
        Log::info(fmt::format("display {} {}×{} [{}]", key, std::lround(display->bounds.width()),
                              std::lround(display->bounds.height()), screens[i].localizedName));
        displays.emplace(key, std::move(display));
    }
    displayOrder = seen;
    refreshChromeIDs();
    AppConfig::shared().environmentChanged();
    scheduleLayout();
}

DisplayState* WindowManager::displayFor(const Rect& frame) {
    CGPoint centre{frame.midX(), frame.midY()};
    for (auto& [key, display] : displays)
        if (display->bounds.contains(centre)) return display.get();
    CGRect r(frame.x, frame.y, frame.w, frame.h);
    for (auto& [key, display] : displays)
        if (display->bounds.intersects(r)) return display.get();
    return nullptr;
}

}  // namespace vorn
