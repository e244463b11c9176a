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

Result<void, std::string> NSWorkspace::setDesktopImageURL(const std::string& path, const NSScreen& screen) {
    return Desk::current()->setDesktopPicture(screen.displayID, path);
}

std::optional<std::string> NSWorkspace::desktopImageURL(const NSScreen& screen) const {
    for (const DeskDisplay& d : Desk::current()->displays())
        if (d.id == screen.displayID && !d.desktopPicture.empty()) return d.desktopPicture;
    return std::nullopt;
}

NotificationCenter& NSWorkspace::notificationCenter() const { return Desk::current()->workspaceCenter(); }

bool NSWorkspace::accessibilityDisplayShouldReduceMotion() const { return Desk::current()->reduceMotion(); }

}  // namespace vorn
