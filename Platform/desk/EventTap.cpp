/*
 * Creates event taps, hands them to the current window system and tells it of each later change.
 * The state lives in the shared EventTap, whose `valid` and `enabled` flags are set here before
 * tapChanged is called, so the window system finds the new state when it looks.
 */
#include "Platform/desk/EventTap.h"

#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn {

CFMachPortRef CGEventTapCreate(CGEventTapLocation location, CGEventTapPlacement placement, CGEventTapOptions options,
                               CGEventMask mask, CGEventTapCallBack callback, void* userInfo) {
    auto system = WindowSystem::current();
    auto capabilities = SystemCapabilities::current();
    if (!capabilities || !capabilities->trusted() || !callback) return nullptr;
    auto tap = std::make_shared<EventTap>();
    tap->location = location;
    tap->listenOnly = options == kCGEventTapOptionListenOnly;
    tap->mask = mask;
    tap->callback = callback;
    tap->userInfo = userInfo;
    // Placement shrinks to a yes or no here: any value other than kCGHeadInsertEventTap counts as
    // not at the head.
    system->addTap(tap, placement == kCGHeadInsertEventTap);
    return tap;
}

void CGEventTapEnable(const CFMachPortRef& tap, bool enable) {
    // An invalidated tap can't be enabled again, and a call that changes nothing sends no
    // tapChanged.
    if (!tap || !tap->valid || tap->enabled == enable) return;
    tap->enabled = enable;
    if (auto system = WindowSystem::current()) system->tapChanged(tap);
}

bool CGEventTapIsEnabled(const CFMachPortRef& tap) { return tap && tap->valid && tap->enabled; }

// Nothing is created here: the source is made with the tap, so repeated calls answer the same one.
CFRunLoopSourceRef CFMachPortCreateRunLoopSource(const CFMachPortRef& tap) { return tap ? tap->source : nullptr; }

void CFMachPortInvalidate(const CFMachPortRef& tap) {
    if (!tap) return;
    // A repeated call ends here and sends no second notice.
    if (!tap->valid) return;
    tap->valid = false;
    tap->enabled = false;
    if (auto system = WindowSystem::current()) system->tapChanged(tap);
}

bool CFMachPortIsValid(const CFMachPortRef& tap) { return tap && tap->valid; }

}  // namespace vorn
