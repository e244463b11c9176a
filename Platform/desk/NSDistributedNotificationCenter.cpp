#include "Platform/desk/NSDistributedNotificationCenter.h"

#include "Platform/desk/Desk.h"

namespace vorn {

NotificationCenter& NSDistributedNotificationCenter::defaultCenter() { return Desk::current()->distributedCenter(); }

}  // namespace vorn
