// The chrome of a display after a layout pass: the rails painted around the tiles, with each
// window's real corner radius cut out (20 points when the window server does not tell it), and the
// focus ring round the focused tile in the plain and cassette looks, moved on every focus change;
// then the bar tap is handed what it hit-tests against.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>

#include "Vorn/base/Log.h"
#include "Vorn/theme/PrivateSL.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/ListedWindows.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {
namespace {

constexpr double kOwnWindowRadius = 12;
constexpr double kOtherWindowRadius = 20;

// Other applications' visible ordinary windows, front to back (empty when the list is unreadable).
std::vector<Rect> foreignWindowRects() {
    std::vector<Rect> out;
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly);
    if (!list) return out;
    const int64_t me = ::getpid();
    for (const ListedWindow& w : *list) {
        if (w.pid == me || w.layer.value_or(0) != 0 || (w.alpha && *w.alpha <= 0.05) || !w.bounds) continue;
        if (w.bounds->w < 80 || w.bounds->h < 60) continue;
        out.push_back(*w.bounds);
    }
    return out;
}

// Hands the bar tap the chrome's hit-test data of every display, after every chrome redraw.
void feedBarTap(DeskCore& wm) {
    const bool barsShown = wm.chromeOn && !Theme::plain && wm.gapScale != GapScale::off;
    std::vector<HandleBar> bars;
    std::vector<Rect> visible, pass, frames;
    std::set<WindowID> tiles;
    for (const auto& [key, display] : wm.displays) {
        if (barsShown)
            for (const HandleBar& bar : display->handles().bars()) bars.push_back(bar);
        const CGRect& v = display->visible;
        visible.push_back(Rect{v.minX(), v.minY(), v.width(), v.height()});
        if (auto strip = display->dockPass()) pass.push_back(*strip);
        // Floating windows first: they lie over the tiles.
        for (const auto& [id, record] : wm.windows)
            if (record.floating && record.display == key)
                if (auto known = wm.knownFrames.find(id); known != wm.knownFrames.end()) frames.push_back(known->second);
        for (const auto& [id, frame] : display->effectiveFrames) {
            frames.push_back(frame);
            tiles.insert(id);
        }
    }
    wm.barTap->feedChrome(std::move(bars), std::move(visible), std::move(pass), foreignWindowRects(), std::move(frames),
                          std::move(tiles));
}

}  // namespace

void WindowManager::renderChrome(DisplayState& display, bool animated) {
    consoleWindows->refreshDeckPlan(display);
    if (!display.lastArrangement) return;
    Arrangement arrangement = *display.lastArrangement;
    arrangement.frames = display.effectiveFrames;
    for (const auto& [id, record] : windows)
        if (record.away) arrangement.frames.erase(id);
    std::map<WindowID, double> radii;
    for (const auto& [id, record] : windows)
        radii[id] = record.cornerRadius.value_or(record.element ? kOtherWindowRadius : kOwnWindowRadius);
    consoleWindows->refreshBand(display);
    const bool barsShown = chromeOn && gapScale != GapScale::off && !Theme::plain;
    display.rails().render(arrangement, scaledGaps(), radii, barsShown && !Theme::cassette, animated);
    display.handles().render(arrangement, scaledGaps(), barsShown, animated);
    const FocusRing ring = plainFocusRect(display);
    display.handles().setFocusRing(ring ? std::optional<Rect>(ring->rect) : std::nullopt, ring ? ring->radius : 0);
    feedBarTap(*this);
    persistence->writeLayoutJSON();
}

WindowManager::FocusRing WindowManager::plainFocusRect(DisplayState& display) {
    // Without the console's own borders the focused tile gets a ring.
    if (!(Theme::plain || Theme::cassette) || !focused) return std::nullopt;
    auto record = windows.find(*focused);
    auto frame = display.effectiveFrames.find(*focused);
    if (record == windows.end() || record->second.display != display.key || record->second.workspace != display.current ||
        record->second.away || frame == display.effectiveFrames.end())
        return std::nullopt;
    return RingPlace{frame->second,
                     record->second.cornerRadius.value_or(record->second.element ? kOtherWindowRadius : kOwnWindowRadius)};
}

void WindowManager::refreshFocusRings() {
    for (auto& [key, display] : displays) {
        const FocusRing ring = plainFocusRect(*display);
        display->handles().setFocusRing(ring ? std::optional<Rect>(ring->rect) : std::nullopt, ring ? ring->radius : 0);
    }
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

}  // namespace vorn
