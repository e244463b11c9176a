#include "Platform/desk/NSScreen.h"

#include <mutex>

#include "Platform/desk/WindowSystem.h"

namespace vorn {

namespace {

// `h` is the primary display's height, which flips between desk and AppKit coordinates.
NSScreen screenOf(const WindowSystemDisplay& shown, double h) {
    const DeskDisplay& d = shown.display;
    NSScreen s;
    s.frame = appKitRectFromDesk(d.frame, h);
    s.visibleFrame = appKitRectFromDesk(shown.visible, h);
    if (d.reportsNumber) s.deviceDescription["NSScreenNumber"] = CFValue(d.id);
    s.deviceDescription["NSDeviceSize"] = CFValue(CFDictionary{{"width", d.frame.width()}, {"height", d.frame.height()}});
    s.localizedName = d.name;
    s.backingScaleFactor = d.scale;
    s.displayID = d.id;
    s.refreshRate = d.refreshRate;
    return s;
}

std::vector<NSScreen> screensFrom(WindowSystem& system) {
    auto displays = system.displaysWithVisibleFrames();
    double h = displays.empty() ? 0 : displays.front().display.frame.height();
    std::vector<NSScreen> out;
    for (auto& d : displays) out.push_back(screenOf(d, h));
    return out;
}

// A list of screens made again only once the window system says its displays changed; one that
// cannot say gets a fresh list every time.
struct KeptScreens {
    std::mutex mutex;
    std::optional<uint64_t> madeAt;
    std::vector<NSScreen> made;

    std::vector<NSScreen> of(WindowSystem& system) {
        auto generation = system.displaysGeneration();
        if (!generation) return screensFrom(system);
        std::lock_guard lock(mutex);
        if (madeAt != generation) {
            made = screensFrom(system);
            madeAt = generation;
        }
        return made;
    }
};

}  // namespace

std::vector<NSScreen> NSScreen::screens() {
    static KeptScreens kept;
    return kept.of(*WindowSystem::current());
}

// Every window system draws its generations from one counter, so one kept list serves whichever asks.
std::vector<NSScreen> NSScreen::screensOf(WindowSystem& system) {
    static KeptScreens kept;
    return kept.of(system);
}

std::optional<NSScreen> NSScreen::mainScreen() {
    auto system = WindowSystem::current();
    auto displays = system->displaysWithVisibleFrames();
    if (displays.empty()) return std::nullopt;
    double h = displays.front().display.frame.height();
    if (auto focused = system->focusedWindowFrame()) {
        CGPoint centre{focused->midX(), focused->midY()};
        for (auto& d : displays)
            if (d.display.frame.contains(centre)) return screenOf(d, h);
    }
    return screenOf(displays.front(), h);
}

}  // namespace vorn
