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
    CGRect frame;
    CGRect visibleFrame;
    double backingScaleFactor = 2;
    std::string localizedName;
    double refreshRate = 60;  // frames per second (last, so brace-initialised screens keep their meaning)

    friend bool operator==(const Screen&, const Screen&) = default;

    // The screen list of the window server the application is linked to; the first is the primary.
    static std::vector<Screen> screens();
    // The screen of the key window, else the first.
    static std::optional<Screen> mainScreen();
};

// Between AppKit coordinates (y up from the primary screen's bottom) and desk coordinates (y down
// from its top), given the primary screen's height.
CGRect deskRectFromAppKit(const CGRect& appKit, double primaryHeight);
CGRect appKitRectFromDesk(const CGRect& desk, double primaryHeight);
CGPoint deskPointFromAppKit(CGPoint appKit, double primaryHeight);
CGPoint appKitPointFromDesk(CGPoint desk, double primaryHeight);

}  // namespace vorn
