#pragma once
// A display of the desk as AppKit presents it: frames in AppKit's coordinates (origin at the bottom
// left of the primary display, y up), device description, localised name, backing scale, display
// number and refresh rate. The one screen type of the platform: the desk's functions and the
// application kit's windows, alerts and menus all speak it.
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/CFValue.h"
#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/CGGeometry.h"

namespace vorn {

class WindowSystem;

struct NSScreen {
    CGRect frame;         // AppKit coordinates: origin bottom-left of the primary display, y upwards
    CGRect visibleFrame;  // the same, less menu bar and Dock
    CFDictionary deviceDescription;  // "NSScreenNumber" unless the display reports none
    std::string localizedName;
    double backingScaleFactor = 2.0;
    CGDirectDisplayID displayID = 0;  // the display's number, also when its description lacks it
    double refreshRate = 60;  // frames per second (CGDisplayModeGetRefreshRate); last, so brace-initialised screens keep their meaning

    // The screen list of the installed desk; the first carries the menu bar.
    static std::vector<NSScreen> screens();
    // The screen with the focused window of the frontmost application; else the first.
    static std::optional<NSScreen> mainScreen();
    // The screen list of one window system (what the application kit's link to that desk reports).
    static std::vector<NSScreen> screensOf(WindowSystem& system);
};

}  // namespace vorn
