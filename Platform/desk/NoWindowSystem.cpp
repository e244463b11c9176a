#include "Platform/desk/NoWindowSystem.h"

#include <limits>

namespace vorn {

Result<void, std::string> NoWindowSystem::setDesktopPicture(uint32_t, const std::string&) {
    return unexpected(std::string("no window system is running"));
}

// Nothing has been typed or clicked where there is no window system: as long ago as can be said.
double NoWindowSystem::secondsSinceLastEvent(CGEventType) const { return std::numeric_limits<double>::max(); }

OSStatus NoWindowSystem::registerHotKey(uint32_t, uint32_t, EventHotKeyID, uintptr_t* ref) {
    if (ref) *ref = 0;
    return paramErr;
}

}  // namespace vorn
