#include "Platform/desk/NSRunningApplication.h"

#include "Platform/desk/DeskInternals.h"
#include "Platform/desk/NSWorkspace.h"

namespace vorn {

bool NSRunningApplication::activate(bool) const { return Desk::current()->activate(processIdentifier); }
bool NSRunningApplication::hide() const { return Desk::current()->hide(processIdentifier); }
bool NSRunningApplication::unhide() const { return Desk::current()->unhide(processIdentifier); }
bool NSRunningApplication::terminate() const { return Desk::current()->terminate(processIdentifier); }

std::shared_ptr<const NSRunningApplication> NSRunningApplication::withProcessIdentifier(pid_t pid) {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    if (!in.appLocked(pid)) return nullptr;
    return in.runningLocked(pid);
}

std::vector<NSRunningApplicationRef> NSRunningApplication::withBundleIdentifier(const std::string& bundle) {
    std::vector<NSRunningApplicationRef> out;
    for (auto& app : NSWorkspace::shared().runningApplications())
        if (app->bundleIdentifier == bundle) out.push_back(app);
    return out;
}

}  // namespace vorn
