/*
 * Creates observers for one application's process and keeps the list of element and notification
 * pairs each one listens for. An observer must be created before anything can be registered on it,
 * and its run-loop source is then handed to the caller to add to a loop. Adding and removing both
 * match pairs through sameElement, under the observer's own mutex.
 */
#include "Platform/desk/AXObserver.h"

#include <algorithm>

#include "Platform/desk/AccessibilitySurface.h"
#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn {

AXError AXObserverCreate(pid_t pid, AXObserverCallback callback, AXObserverRef* observer) {
    if (!observer || !callback) return kAXErrorIllegalArgument;
    *observer = nullptr;
    auto system = WindowSystem::current();
    auto capabilities = SystemCapabilities::current();
    // Trust is checked before the process is looked up, so an untrusted caller gets
    // kAXErrorAPIDisabled even for an unknown pid.
    if (!capabilities || !capabilities->trusted()) return kAXErrorAPIDisabled;
    if (!system->application(pid)) return kAXErrorIllegalArgument;
    auto made = std::make_shared<AXObserver>();
    made->pid = pid;
    made->callback = callback;
    system->addObserver(made);
    *observer = made;
    return kAXErrorSuccess;
}

AXError AXObserverAddNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                  const std::string& notification, void* refcon) {
    if (!observer) return kAXErrorInvalidUIElementObserver;
    if (!element || element->kind == AXUIElement::Kind::SystemWide || element->pid != observer->pid)
        return kAXErrorIllegalArgument;
    auto surface = AccessibilitySurface::current();
    if (!surface) return kAXErrorCannotComplete;
    // Done before the lock is taken, because this sends the application a message that may wait
    // out the element's time-out.
    if (AXError err = surface->validateElement(element)) return err;
    std::lock_guard lock(observer->mutex);
    // The refcon is not compared: a second add of the same pair with another refcon fails and the
    // first refcon stays.
    for (auto& r : observer->registrations)
        if (r.name == notification && sameElement(r.element, element)) return kAXErrorNotificationAlreadyRegistered;
    // The registration owns a copy with the fields sameElement compares, so later changes to the
    // caller's element cannot alter what it matches.
    auto copy = std::make_shared<AXUIElement>(element->kind, element->pid, element->window);
    copy->button = element->button;
    copy->sheet = element->sheet;
    copy->path = element->path;
    observer->registrations.push_back({copy, notification, refcon});
    return kAXErrorSuccess;
}

AXError AXObserverRemoveNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                     const std::string& notification) {
    if (!observer) return kAXErrorInvalidUIElementObserver;
    std::lock_guard lock(observer->mutex);
    auto& regs = observer->registrations;
    auto it = std::find_if(regs.begin(), regs.end(),
                           [&](auto& r) { return r.name == notification && sameElement(r.element, element); });
    if (it == regs.end()) return kAXErrorNotificationNotRegistered;
    regs.erase(it);
    return kAXErrorSuccess;
}

CFRunLoopSourceRef AXObserverGetRunLoopSource(const AXObserverRef& observer) {
    return observer ? observer->source : nullptr;
}

}  // namespace vorn
