#include "Platform/desk/EventTap.h"

#include "Platform/desk/DeskInternals.h"

namespace vorn {

CFMachPortRef CGEventTapCreate(CGEventTapLocation location, CGEventTapPlacement placement, CGEventTapOptions options,
                               CGEventMask mask, CGEventTapCallBack callback, void* userInfo) {
    auto desk = Desk::current();
    if (!desk->trusted() || !callback) return nullptr;
    auto tap = std::make_shared<EventTap>();
    tap->location = location;
    tap->listenOnly = options == kCGEventTapOptionListenOnly;
    tap->mask = mask;
    tap->callback = callback;
    tap->userInfo = userInfo;
    auto& in = desk->internals();
    std::lock_guard lock(in.tapsMutex);
    if (placement == kCGHeadInsertEventTap) in.taps.insert(in.taps.begin(), tap);
    else in.taps.push_back(tap);
    return tap;
}

void CGEventTapEnable(const CFMachPortRef& tap, bool enable) {
    if (tap && tap->valid) tap->enabled = enable;
}

bool CGEventTapIsEnabled(const CFMachPortRef& tap) { return tap && tap->valid && tap->enabled; }

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(const CFMachPortRef& tap) { return tap ? tap->source : nullptr; }

void CFMachPortInvalidate(const CFMachPortRef& tap) {
    if (!tap) return;
    tap->valid = false;
    tap->enabled = false;
}

bool CFMachPortIsValid(const CFMachPortRef& tap) { return tap && tap->valid; }

}  // namespace vorn
