#pragma once
// What an Accessibility element stands for, read afresh from the window backend: its application,
// its window and the node below it, as far as the element's kind reaches.
#include <optional>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/WindowBackend.h"

namespace vorn {

struct AccessibilityTarget {
    std::optional<ClientApplication> application;
    std::optional<ClientWindow> window;
    std::optional<ClientNode> node;

    // kAXErrorInvalidUIElement when the element's application, window, button, sheet or node is gone.
    AXError resolve(const WindowBackend& backend, const AXUIElementRef& element);
};

}  // namespace vorn
