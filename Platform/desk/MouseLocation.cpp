/*
 * Reads the pointer from the current window system and flips it into AppKit coordinates.
 */
#include "Platform/desk/MouseLocation.h"

#include "Platform/desk/WindowSystem.h"

namespace vorn {

CGPoint NSEventMouseLocation() {
    auto system = WindowSystem::current();
    auto displays = system->displays();
    // The flip needs the first display's height; without displays it is given 0.
    return appKitPointFromDesk(system->mouseLocation(), displays.empty() ? 0 : displays.front().frame.height());
}

}  // namespace vorn
