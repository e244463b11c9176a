#pragma once
// One window as read through its application's actor: element, number, frame (desk coordinates)
// and title.
#include <optional>
#include <string>

#include "Platform/desk/AXUIElement.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

struct WindowProbe {
    AXUIElementRef element;
    WindowID id = 0;
    Rect frame;
    std::optional<std::string> title;
};

// On an actor's queue: the window if it is a standard, shown window of a usable size; else none.
std::optional<WindowProbe> probeWindow(const AXUIElementRef& element);

}  // namespace vorn
