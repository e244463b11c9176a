#pragma once
// Accessibility observers: an observer for one application process, notifications registered per
// element, and a run-loop source through which the callbacks arrive on the loop it is added to.
// A notification registered on the application element is also heard for its windows.
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/RunLoopSource.h"

namespace vorn {

struct AXObserver;
using AXObserverRef = std::shared_ptr<AXObserver>;
using AXObserverCallback = void (*)(const AXObserverRef& observer, const AXUIElementRef& element,
                                    const std::string& notification, void* refcon);

struct AXObserver : std::enable_shared_from_this<AXObserver> {
    struct Registration {
        AXUIElementRef element;
        std::string name;
        void* refcon;
    };
    pid_t pid = 0;
    AXObserverCallback callback = nullptr;
    CFRunLoopSourceRef source = std::make_shared<RunLoopSource>();
    std::mutex mutex;
    std::vector<Registration> registrations;
};

AXError AXObserverCreate(pid_t pid, AXObserverCallback callback, AXObserverRef* observer);
AXError AXObserverAddNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                  const std::string& notification, void* refcon);
AXError AXObserverRemoveNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                     const std::string& notification);
CFRunLoopSourceRef AXObserverGetRunLoopSource(const AXObserverRef& observer);

}  // namespace vorn
