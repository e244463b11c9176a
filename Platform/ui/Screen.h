#pragma once
// A screen as windows see it: its frame and visible frame in AppKit coordinates (points, origin at
// the bottom left of the primary screen, y up), its backing scale and its display number.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"

namespace vorn {

struct Screen {
    uint32_t displayID = 0;
    Rect frame;
    Rect visibleFrame;
    double backingScaleFactor = 2;
    std::string localizedName;

    friend bool operator==(const Screen&, const Screen&) = default;

    // The screen list of the window server the application is linked to; the first is the primary.
    static std::vector<Screen> screens();
    // The screen of the key window, else the first.
    static std::optional<Screen> mainScreen();
};

// Between AppKit coordinates (y up from the primary screen's bottom) and desk coordinates (y down
// from its top), given the primary screen's height.
Rect deskRectFromAppKit(const Rect& appKit, double primaryHeight);
Rect appKitRectFromDesk(const Rect& desk, double primaryHeight);
Point deskPointFromAppKit(Point appKit, double primaryHeight);
Point appKitPointFromDesk(Point desk, double primaryHeight);

}  // namespace vorn
