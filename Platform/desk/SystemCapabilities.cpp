/*
 * Casts the installed window system to the capabilities interface; null when it implements none.
 */
#include "Platform/desk/SystemCapabilities.h"

#include "Platform/desk/WindowSystem.h"

namespace vorn {

std::shared_ptr<SystemCapabilities> SystemCapabilities::current() {
    return std::dynamic_pointer_cast<SystemCapabilities>(WindowSystem::current());
}

}  // namespace vorn
