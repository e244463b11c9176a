#pragma once
// Small makers of Accessibility elements and the window buttons' names, shared by the window systems.
#include <memory>
#include <string>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/DeskModel.h"

namespace vorn::AXElements {

inline AXUIElementRef make(AXUIElement::Kind kind, pid_t pid, uint32_t window = 0) {
    return std::make_shared<AXUIElement>(kind, pid, window);
}

inline AXUIElementRef button(pid_t pid, uint32_t window, unsigned which) {
    auto e = make(AXUIElement::Kind::Button, pid, window);
    e->button = which;
    return e;
}

inline const char* buttonSubrole(unsigned which) {
    switch (which) {
        case CloseButton: return "AXCloseButton";
        case MinimizeButton: return "AXMinimizeButton";
        case ZoomButton: return "AXZoomButton";
        case FullScreenButton: return "AXFullScreenButton";
    }
    return "";
}

// The button an attribute names ("AXCloseButton" …); 0 for any other attribute.
inline unsigned buttonForAttribute(const std::string& attribute) {
    for (unsigned b : {CloseButton, MinimizeButton, ZoomButton, FullScreenButton})
        if (attribute == buttonSubrole(b)) return b;
    return 0;
}

}  // namespace vorn::AXElements
