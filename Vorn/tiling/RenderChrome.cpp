// The chrome of a display after a layout pass: the rails painted around the tiles, with each
// window's real corner radius cut out (20 points when the window server does not tell it).
#include <fmt/format.h>

#include <algorithm>

#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/shell/Log.h"
#include "Vorn/theme/PrivateSL.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiling/HandlesWindow.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {
namespace {

constexpr double kOwnWindowRadius = 12;
constexpr double kOtherWindowRadius = 20;

}  // namespace

void WindowManager::renderChrome(DisplayState& display, bool animated) {
    refreshDeckPlan(display);
    if (!display.lastArrangement) return;
    Arrangement arrangement = *display.lastArrangement;
    arrangement.frames = display.effectiveFrames;
    for (const auto& [id, record] : windows)
        if (record.away) arrangement.frames.erase(id);
    std::map<WindowID, double> radii;
    for (const auto& [id, record] : windows)
        radii[id] = record.cornerRadius.value_or(record.element ? kOtherWindowRadius : kOwnWindowRadius);
    // The outer band the seam notch is cut into: the outer gap, halved or gone with the gap scale,
    // and none without the standard chrome.
    display.console().setBandOuter(!chromeOn || Theme::plain || gapScale == GapScale::off ? 0
                                   : gapScale == GapScale::half                         ? Theme::gapsOuter / 2
                                                                                        : Theme::gapsOuter);
    const bool barsShown = chromeOn && gapScale != GapScale::off && !Theme::plain;
    display.rails().render(arrangement, scaledGaps(), radii, barsShown && !Theme::cassette, animated);
    display.handles().render(arrangement, scaledGaps(), barsShown, animated);
    // Without the console's own borders the focused tile gets a ring.
    std::optional<Rect> ring;
    double ringRadius = 0;
    if ((Theme::plain || Theme::cassette) && focused) {
        auto record = windows.find(*focused);
        auto frame = display.effectiveFrames.find(*focused);
        if (record != windows.end() && record->second.display == display.key &&
            record->second.workspace == display.current && !record->second.away && frame != display.effectiveFrames.end()) {
            ring = frame->second;
            ringRadius = record->second.cornerRadius.value_or(record->second.element ? kOtherWindowRadius : kOwnWindowRadius);
        }
    }
    display.handles().setFocusRing(ring, ringRadius);
    feedBarTap();
    writeLayoutJSON();
}

void WindowManager::refreshRadii() {
    std::vector<uint32_t> ids;
    for (const auto& [id, record] : windows)
        if (record.element) ids.push_back(id);
    auto resolved = PrivateSL::resolvedRadii(ids);
    if (!resolved) return;
    bool changed = false;
    for (const auto& [id, size] : *resolved) {
        auto it = windows.find(id);
        if (it == windows.end()) continue;
        auto radius = PrivateSL::cornerRadius(size);
        if (it->second.cornerRadius != radius) {
            it->second.cornerRadius = radius;
            changed = true;
        }
    }
    if (!radiiLogged && !resolved->empty()) {
        radiiLogged = true;
        std::vector<std::string> entries;
        for (const auto& [id, record] : windows) {
            if (!record.element) continue;
            entries.push_back(record.appName + "=" +
                              (record.cornerRadius ? fmt::format("{:.0f}", *record.cornerRadius) : "0→fallback"));
        }
        std::sort(entries.begin(), entries.end());
        std::string line = "radii:";
        for (const auto& entry : entries) line += " " + entry;
        Log::info(line);
    }
    if (changed)
        for (auto& [key, display] : displays) renderChrome(*display, true);
}

void WindowManager::refreshChromeIDs() {
    chromeIDs.clear();
    for (auto& [key, display] : displays) {
        chromeIDs.insert(display->rails().windowNumber());
        chromeIDs.insert(display->handles().windowNumber());
        chromeIDs.insert(display->console().windowNumber());
    }
    if (consoleWindowIDs)
        for (WindowID id : consoleWindowIDs()) chromeIDs.insert(id);
}

}  // namespace vorn
