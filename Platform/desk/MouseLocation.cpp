#include "Platform/desk/MouseLocation.h"

#include "Platform/desk/DeskInternals.h"

namespace vorn {

CGPoint NSEventMouseLocation() {
    auto desk = Desk::current();
    auto& in = desk->internals();
    std::lock_guard lock(in.mutex);
    return appKitPointFromDesk(in.mouse, in.primaryHeightLocked());
}

}  // namespace vorn
