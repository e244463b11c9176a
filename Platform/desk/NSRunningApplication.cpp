/*
 * Passes a snapshot's actions to the current window system by process identifier, and finds
 * running applications by identifier or bundle. Acting leaves the snapshot's own fields as they
 * were, so fetch a new one to see the outcome.
 */
#include "Platform/desk/NSRunningApplication.h"

#include "Platform/desk/WindowSystem.h"
#include "Platform/desk/NSWorkspace.h"

namespace vorn {

// The argument is unnamed because it has no effect here.
bool NSRunningApplication::activate(bool) const { return WindowSystem::current()->activate(processIdentifier); }
bool NSRunningApplication::hide() const { return WindowSystem::current()->hide(processIdentifier); }
bool NSRunningApplication::unhide() const { return WindowSystem::current()->unhide(processIdentifier); }
bool NSRunningApplication::terminate() const { return WindowSystem::current()->terminate(processIdentifier); }

std::shared_ptr<const NSRunningApplication> NSRunningApplication::withProcessIdentifier(pid_t pid) {
    return WindowSystem::current()->runningApplication(pid);
}

// Several processes may share a bundle, hence a list, empty when none matches. An application
// without a bundle identifier never matches, since an absent optional equals no string.
std::vector<NSRunningApplicationRef> NSRunningApplication::withBundleIdentifier(const std::string& bundle) {
    std::vector<NSRunningApplicationRef> out;
    for (auto& app : NSWorkspace::shared().runningApplications())
        if (app->bundleIdentifier == bundle) out.push_back(app);
    return out;
}

}  // namespace vorn
