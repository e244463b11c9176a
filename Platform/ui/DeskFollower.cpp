/*
 * Turns the desk's activation and screen-change notices into calls on the shared application.
 */
#include "Platform/ui/DeskFollower.h"

#include "Platform/desk/NSWorkspace.h"
#include "Platform/ui/Application.h"

namespace vorn {

DeskFollower::DeskFollower(NotificationCenter& workspace, pid_t self, std::function<void()> linkScreensChanged) {
    activations_ = workspace.observe(NSWorkspaceDidActivateApplicationNotification, [self](const Notification& n) {
        // A notice naming no application leaves the active state as it was.
        if (!n.application) return;
        if (n.application->processIdentifier == self) Application::shared().becomeActive();
        else Application::shared().deactivate();
    });
    // The closures capture values, not `this`, so they do not depend on the follower's address.
    screenChanges_ = NotificationCenter::defaultCenter().observe(
        NSApplicationDidChangeScreenParametersNotification, [changed = std::move(linkScreensChanged)](const Notification&) {
            if (changed) changed();
            Application::shared().screensChanged();
        });
}

}  // namespace vorn
