#pragma once
// The workspace of the current desk (NSWorkspace): its running applications, frontmost application,
// notification centre and the names of its notifications and of the application's screen notice.
// The running-application snapshot and the distributed centre come with it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/NSDistributedNotificationCenter.h"
#include "Platform/desk/NSRunningApplication.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/Image.h"
#include "Platform/notifications/NotificationCenter.h"

namespace vorn {

class NSWorkspace {
public:
    static NSWorkspace& shared();
    std::vector<NSRunningApplicationRef> runningApplications() const;
    NSRunningApplicationRef frontmostApplication() const;
    NotificationCenter& notificationCenter() const;
    // The user's Reduce Motion accessibility setting.
    bool accessibilityDisplayShouldReduceMotion() const;

    // Where an application is installed, by bundle identifier ("/Applications/<name>.app" for an
    // application of the desk); absent for one the desk does not know.
    std::optional<std::string> urlForApplication(const std::string& bundleIdentifier) const;
    // The icon of a file, 128 × 128 points at 2×: at an application's location its icon (a plate in
    // the desk file's colour for it, with its initial), anywhere else a plain document icon.
    Image iconForFile(const std::string& path) const;

    // The desktop picture of a screen: set from a picture file (refused for a display that refuses
    // it, or a file that is not there), and the file in use (none: the desk's own background).
    Result<void, std::string> setDesktopImageURL(const std::string& path, const NSScreen& screen);
    std::optional<std::string> desktopImageURL(const NSScreen& screen) const;
};

inline constexpr const char* NSWorkspaceDidLaunchApplicationNotification = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* NSWorkspaceDidTerminateApplicationNotification = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* NSWorkspaceDidActivateApplicationNotification = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* NSWorkspaceDidHideApplicationNotification = "NSWorkspaceDidHideApplicationNotification";
inline constexpr const char* NSWorkspaceDidUnhideApplicationNotification = "NSWorkspaceDidUnhideApplicationNotification";
inline constexpr const char* NSWorkspaceActiveSpaceDidChangeNotification = "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr const char* NSWorkspaceScreensDidSleepNotification = "NSWorkspaceScreensDidSleepNotification";
inline constexpr const char* NSWorkspaceScreensDidWakeNotification = "NSWorkspaceScreensDidWakeNotification";
inline constexpr const char* NSApplicationDidChangeScreenParametersNotification = "NSApplicationDidChangeScreenParametersNotification";

}  // namespace vorn
