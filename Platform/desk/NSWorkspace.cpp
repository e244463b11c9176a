/*
 * Forwards each workspace query to the window system that is current at the moment of the call, so
 * the shared object keeps no desk state and a change of window system shows in the next call.
 * Desktop pictures are tied to a screen by its display number, while the motion setting comes from
 * the system capabilities.
 */
#include "Platform/desk/NSWorkspace.h"

#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn {

NSWorkspace& NSWorkspace::shared() {
    static NSWorkspace workspace;
    return workspace;
}

std::vector<NSRunningApplicationRef> NSWorkspace::runningApplications() const {
    return WindowSystem::current()->runningApplications();
}

NSRunningApplicationRef NSWorkspace::frontmostApplication() const {
    return WindowSystem::current()->frontmostApplication();
}

Result<void, std::string> NSWorkspace::setDesktopImageURL(const std::string& path, const NSScreen& screen) {
    return WindowSystem::current()->setDesktopPicture(screen.displayID, path);
}

std::optional<std::string> NSWorkspace::desktopImageURL(const NSScreen& screen) const {
    for (const DeskDisplay& d : WindowSystem::current()->displays())
        if (d.id == screen.displayID && !d.desktopPicture.empty()) return d.desktopPicture;
    // Reached both for an unknown display and for one whose picture is empty.
    return std::nullopt;
}

NotificationCenter& NSWorkspace::notificationCenter() const { return WindowSystem::current()->workspaceCenter(); }

bool NSWorkspace::accessibilityDisplayShouldReduceMotion() const { 
    auto capabilities = SystemCapabilities::current();
    // Without capabilities the answer is false.
    return capabilities && capabilities->reduceMotion();
}

}  // namespace vorn
