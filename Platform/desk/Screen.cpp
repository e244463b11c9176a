/*
 * Answers screen, display, pointer and session queries from the current desk. Apart from the list
 * of display numbers, which goes through the desk's own accessor, the queries lock the internals'
 * mutex and return copies, so a result is a snapshot that later changes do not reach. Helpers
 * ending in Locked expect that mutex to be held already. The first display counts as the primary
 * one, and its height drives the conversion to AppKit coordinates.
 */
#include "Platform/desk/Screen.h"

#include "Platform/desk/DeskInternals.h"

namespace vorn {

namespace {

double primaryHeightLocked(const Desk::Internals& in) {
    return in.displays.empty() ? 0 : in.displays.front().frame.height();
}

// The primary display's height is used for every display, not the display's own, because all
// AppKit frames share one origin.
NSScreen screenLocked(const Desk::Internals& in, const DeskDisplay& d) {
    double h = primaryHeightLocked(in);
    NSScreen s;
    s.frame = appKitRectFromDesk(d.frame, h);
    s.visibleFrame = appKitRectFromDesk(in.visibleLocked(d), h);
    // Without a reported number the key is left out altogether, so readers must allow for its
    // absence; the size below is stored either way.
    if (d.reportsNumber) s.deviceDescription["NSScreenNumber"] = CFValue(d.id);
    s.deviceDescription["NSDeviceSize"] = CFValue(CFDictionary{{"width", d.frame.width()}, {"height", d.frame.height()}});
    s.localizedName = d.name;
    s.backingScaleFactor = d.scale;
    s.refreshRate = d.refreshRate;
    return s;
}

// Runs `f` on the matching display while the lock is held, so `f` should return a value and not
// keep the reference. `fallback` is the answer for an unknown number and is declared with the type
// `f` returns, because both return statements must deduce the same type.
template <class F>
auto withDisplay(CGDirectDisplayID id, F f, decltype(f(std::declval<const DeskDisplay&>())) fallback) {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    for (auto& d : in.displays)
        if (d.id == id) return f(d);
    return fallback;
}

}  // namespace

std::vector<NSScreen> NSScreen::screens() {
    auto desk = Desk::current();
    auto& in = desk->internals();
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
        // The focused window may be unset, and either lookup may miss; each such case falls
        // through to the first display.
        if (app != in.apps.end() && app->second.focusedWindow) {
            auto w = in.windows.find(*app->second.focusedWindow);
            if (w != in.windows.end()) {
                // The centre settles which display owns a window lying across two. With displays
                // meeting at x 1000, a window from 900 to 1300 has its centre at 1100 and belongs
                // to the right-hand one.
                CGPoint centre{w->second.bounds.midX(), w->second.bounds.midY()};
                for (auto& d : in.displays)
                    if (d.frame.contains(centre)) return screenLocked(in, d);
            }
        }
    }
    // Also the answer when the window's centre lies on no display.
    return screenLocked(in, in.displays.front());
}

CGDirectDisplayID CGMainDisplayID() {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    // 0 stands for no display.
    return in.displays.empty() ? 0 : in.displays.front().id;
}

std::vector<CGDirectDisplayID> CGGetActiveDisplayList() {
    std::vector<CGDirectDisplayID> out;
    for (auto& d : Desk::current()->displays()) out.push_back(d.id);
    return out;
}

CGRect CGDisplayBounds(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.frame; }, CGRect());
}
uint32_t CGDisplayVendorNumber(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.vendor; }, 0u);
}
uint32_t CGDisplayModelNumber(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.model; }, 0u);
}
uint32_t CGDisplaySerialNumber(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.serial; }, 0u);
}
// An unknown display and a display with an empty UUID both come back absent, so the caller cannot
// tell them apart.
std::optional<std::string> CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID id) {
    return withDisplay(
        id,
        [](const DeskDisplay& d) -> std::optional<std::string> {
            if (d.uuid.empty()) return std::nullopt;
            return d.uuid;
        },
        std::optional<std::string>());
}
// False also covers an unknown display.
bool CGDisplayIsBuiltin(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.builtin; }, false);
}
bool CGDisplayIsAsleep(CGDirectDisplayID id) {
    return withDisplay(id, [](const DeskDisplay& d) { return d.asleep; }, false);
}

CGPoint NSEventMouseLocation() {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    return appKitPointFromDesk(in.mouse, primaryHeightLocked(in));
}

std::optional<CFDictionary> CGSessionCopyCurrentDictionary() {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    CFDictionary d{{"kCGSSessionOnConsoleKey", true}, {"kCGSSessionUserIDKey", int64_t(501)}};
    // The key is added only while locked and never stored as false, so its presence alone is the
    // signal.
    if (in.locked) d["CGSSessionScreenIsLocked"] = true;
    return d;
}

}  // namespace vorn
