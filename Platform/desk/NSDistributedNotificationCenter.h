#pragma once
// The system-wide notification centre of the current desk, and the names of the notices it carries.
#include "Platform/notifications/NotificationCenter.h"

namespace vorn {

namespace NSDistributedNotificationCenter {
NotificationCenter& defaultCenter();
}

inline constexpr const char* kScreensaverDidStart = "com.apple.screensaver.didstart";
inline constexpr const char* kScreensaverDidStop = "com.apple.screensaver.didstop";
inline constexpr const char* kScreenIsLocked = "com.apple.screenIsLocked";
inline constexpr const char* kScreenIsUnlocked = "com.apple.screenIsUnlocked";

}  // namespace vorn
