#pragma once
// A screen as windows see it: its frame and visible frame in AppKit coordinates (points, origin at
// the bottom left of the primary screen, y up), its backing scale and its display number.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/CGGeometry.h"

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


}  // namespace vorn
