/*
 * The centre belongs to the window system that is current at the call, so look it up afresh.
 */
#include "Platform/desk/NSDistributedNotificationCenter.h"

#include "Platform/desk/WindowSystem.h"

namespace vorn {

NotificationCenter& NSDistributedNotificationCenter::defaultCenter() { return WindowSystem::current()->distributedCenter(); }

}  // namespace vorn
