/*
 * Answers queries about running applications, and passes on actions, through whichever desk is
 * current at each call; nothing is cached here. The queries take the desk's internal mutex and
 * build their snapshots under it. The actions send on just the snapshot's process identifier, so a
 * snapshot kept for long still acts on the present desk.
 */
#include "Platform/desk/Workspace.h"

#include "Platform/desk/DeskInternals.h"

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

// Holds no lock itself: runningApplications() has released the desk's mutex before the comparison
// starts. Launch order is kept, and an application without a bundle identifier matches nothing, as
// an absent optional never equals a string.
std::vector<NSRunningApplicationRef> NSRunningApplication::withBundleIdentifier(const std::string& bundle) {
    std::vector<NSRunningApplicationRef> out;
    for (auto& app : NSWorkspace::shared().runningApplications())
        if (app->bundleIdentifier == bundle) out.push_back(app);
    return out;
}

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
    // The recorded front process is looked up again, so one the desk does not find gives null.
    if (!in.frontmost || !in.appLocked(*in.frontmost)) return nullptr;
    return in.runningLocked(*in.frontmost);
}

NotificationCenter& NSWorkspace::notificationCenter() const { return Desk::current()->workspaceCenter(); }

bool NSWorkspace::accessibilityDisplayShouldReduceMotion() const { return Desk::current()->reduceMotion(); }


NotificationCenter& NSDistributedNotificationCenter::defaultCenter() { return Desk::current()->distributedCenter(); }

}  // namespace vorn
