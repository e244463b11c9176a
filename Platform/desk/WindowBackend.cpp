/*
 * Finds the backend by casting the installed window system to it.
 */
#include "Platform/desk/WindowBackend.h"

namespace vorn {

std::shared_ptr<WindowBackend> WindowBackend::current() {
    return std::dynamic_pointer_cast<WindowBackend>(WindowSystem::current());
}

}  // namespace vorn
