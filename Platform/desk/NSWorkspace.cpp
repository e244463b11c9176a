#include "Platform/desk/NSWorkspace.h"

#include "Platform/desk/DeskInternals.h"

namespace vorn {

NSWorkspace& NSWorkspace::shared() {
    static NSWorkspace workspace;
    return workspace;
}

std::vector<NSRunningApplicationRef> NSWorkspace::runningApplications() const {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    std::vector<NSRunningApplicationRef> out;
    for (pid_t pid : in.launchOrder)
        if (in.appLocked(pid)) out.push_back(in.runningLocked(pid));
    return out;
}

NSRunningApplicationRef NSWorkspace::frontmostApplication() const {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    if (!in.frontmost || !in.appLocked(*in.frontmost)) return nullptr;
    return in.runningLocked(*in.frontmost);
}

NotificationCenter& NSWorkspace::notificationCenter() const { return Desk::current()->workspaceCenter(); }

bool NSWorkspace::accessibilityDisplayShouldReduceMotion() const { return Desk::current()->reduceMotion(); }

}  // namespace vorn
