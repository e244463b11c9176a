#pragma once
// Core Graphics event taps on the simulated desk. An active tap sees the events of its mask before
// anything else and may pass, change or swallow them; the window server waits for its answer on the
// run loop its source was added to, and disables a tap that takes longer than the desk's tap time-out
// (the tap then gets a kCGEventTapDisabledByTimeout event). A listen-only tap only watches.
// Creating a tap needs the Accessibility grant.
#include <atomic>
#include <memory>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/RunLoopSource.h"

namespace vorn {

struct EventTap;
using CFMachPortRef = std::shared_ptr<EventTap>;
using CGEventTapProxy = EventTap*;
// Returns the event to pass it (possibly changed), or nullptr to swallow it.
using CGEventTapCallBack = CGEventRef (*)(CGEventTapProxy proxy, CGEventType type, const CGEventRef& event, void* userInfo);

using CGEventTapPlacement = uint32_t;
inline constexpr CGEventTapPlacement kCGHeadInsertEventTap = 0;
inline constexpr CGEventTapPlacement kCGTailAppendEventTap = 1;

using CGEventTapOptions = uint32_t;
inline constexpr CGEventTapOptions kCGEventTapOptionDefault = 0;
inline constexpr CGEventTapOptions kCGEventTapOptionListenOnly = 1;

struct EventTap {
    CGEventTapLocation location = kCGSessionEventTap;
    bool listenOnly = false;
    CGEventMask mask = 0;
    CGEventTapCallBack callback = nullptr;
    void* userInfo = nullptr;
    std::atomic<bool> enabled{true};
    std::atomic<bool> valid{true};
    CFRunLoopSourceRef source = std::make_shared<RunLoopSource>();
};

// nullptr when the process is not trusted for Accessibility.
CFMachPortRef CGEventTapCreate(CGEventTapLocation location, CGEventTapPlacement placement, CGEventTapOptions options,
                               CGEventMask mask, CGEventTapCallBack callback, void* userInfo);
void CGEventTapEnable(const CFMachPortRef& tap, bool enable);
bool CGEventTapIsEnabled(const CFMachPortRef& tap);
CFRunLoopSourceRef CFMachPortCreateRunLoopSource(const CFMachPortRef& tap);
void CFMachPortInvalidate(const CFMachPortRef& tap);
bool CFMachPortIsValid(const CFMachPortRef& tap);

}  // namespace vorn
