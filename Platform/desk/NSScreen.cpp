#include "Platform/desk/NSScreen.h"

#include "Platform/desk/DeskInternals.h"

namespace vorn {

namespace {

NSScreen screenLocked(const Desk::Internals& in, const DeskDisplay& d) {
    double h = in.primaryHeightLocked();
    NSScreen s;
    s.frame = appKitRectFromDesk(d.frame, h);
    s.visibleFrame = appKitRectFromDesk(in.visibleLocked(d), h);
    if (d.reportsNumber) s.deviceDescription["NSScreenNumber"] = CFValue(d.id);
    s.deviceDescription["NSDeviceSize"] = CFValue(CFDictionary{{"width", d.frame.width()}, {"height", d.frame.height()}});
    s.localizedName = d.name;
    s.backingScaleFactor = d.scale;
    s.displayID = d.id;
    s.refreshRate = d.refreshRate;
    return s;
}

}  // namespace

std::vector<NSScreen> NSScreen::screens() { return screensOf(*Desk::current()); }

std::vector<NSScreen> NSScreen::screensOf(Desk& desk) {
    auto& in = desk.internals();
    std::lock_guard lock(in.mutex);
    std::vector<NSScreen> out;
    for (auto& d : in.displays) out.push_back(screenLocked(in, d));
    return out;
}

std::optional<NSScreen> NSScreen::mainScreen() {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    if (in.displays.empty()) return std::nullopt;
    if (in.frontmost) {
        auto app = in.apps.find(*in.frontmost);
        if (app != in.apps.end() && app->second.focusedWindow) {
            auto w = in.windows.find(*app->second.focusedWindow);
            if (w != in.windows.end()) {
                CGPoint centre{w->second.bounds.midX(), w->second.bounds.midY()};
                for (auto& d : in.displays)
                    if (d.frame.contains(centre)) return screenLocked(in, d);
            }
        }
    }
    return screenLocked(in, in.displays.front());
}

}  // namespace vorn
