#pragma once
// Running applications and the workspace of the current desk (NSRunningApplication, NSWorkspace),
// with the workspace, default and distributed notification centres and their notification names.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/DeskModel.h"
#include "Platform/graphics/Image.h"
#include "Platform/notifications/NotificationCenter.h"

namespace vorn {

// A snapshot of a running application; its actions act on the current desk.
struct NSRunningApplication {
    pid_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    ActivationPolicy activationPolicy = ActivationPolicy::Regular;
    bool isHidden = false;
    bool isTerminated = false;
    bool isActive = false;

    bool activate(bool ignoringOtherApps = false) const;
    bool hide() const;
    bool unhide() const;
    bool terminate() const;

    // runningApplicationWithProcessIdentifier: absent when no such application runs.
    static std::shared_ptr<const NSRunningApplication> withProcessIdentifier(pid_t pid);
    static std::vector<std::shared_ptr<const NSRunningApplication>> withBundleIdentifier(const std::string& bundle);
};
using NSRunningApplicationRef = std::shared_ptr<const NSRunningApplication>;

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
};

namespace NSDistributedNotificationCenter {
NotificationCenter& defaultCenter();
}

inline constexpr const char* NSWorkspaceDidLaunchApplicationNotification = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* NSWorkspaceDidTerminateApplicationNotification = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* NSWorkspaceDidActivateApplicationNotification = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* NSWorkspaceDidHideApplicationNotification = "NSWorkspaceDidHideApplicationNotification";
inline constexpr const char* NSWorkspaceDidUnhideApplicationNotification = "NSWorkspaceDidUnhideApplicationNotification";
inline constexpr const char* NSWorkspaceActiveSpaceDidChangeNotification = "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr const char* NSWorkspaceScreensDidSleepNotification = "NSWorkspaceScreensDidSleepNotification";
inline constexpr const char* NSWorkspaceScreensDidWakeNotification = "NSWorkspaceScreensDidWakeNotification";
inline constexpr const char* NSApplicationDidChangeScreenParametersNotification = "NSApplicationDidChangeScreenParametersNotification";
inline constexpr const char* kScreensaverDidStart = "com.apple.screensaver.didstart";
inline constexpr const char* kScreensaverDidStop = "com.apple.screensaver.didstop";
inline constexpr const char* kScreenIsLocked = "com.apple.screenIsLocked";
inline constexpr const char* kScreenIsUnlocked = "com.apple.screenIsUnlocked";

}  // namespace vorn
