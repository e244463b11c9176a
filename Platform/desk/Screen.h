#pragma once
// Displays of the current desk as AppKit and Core Graphics present them: NSScreen (frames in
// AppKit's bottom-left coordinates, device description, localised name, backing scale), the
// display-number queries, the pointer location and the window server's session dictionary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/CFValue.h"
#include "Platform/desk/CGGeometry.h"

namespace vorn {

using CGDirectDisplayID = uint32_t;

struct NSScreen {
    CGRect frame;         // AppKit coordinates: origin bottom-left of the primary display, y upwards
    CGRect visibleFrame;  // the same, less menu bar and Dock
    CFDictionary deviceDescription;  // "NSScreenNumber" unless the display reports none
    std::string localizedName;
    double backingScaleFactor = 2.0;
    double refreshRate = 60;  // frames per second (CGDisplayModeGetRefreshRate)

    // The screen list; the first carries the menu bar.
    static std::vector<NSScreen> screens();
    // The screen with the focused window of the frontmost application; else the first.
    static std::optional<NSScreen> mainScreen();
};

CGDirectDisplayID CGMainDisplayID();
std::vector<CGDirectDisplayID> CGGetActiveDisplayList();
CGRect CGDisplayBounds(CGDirectDisplayID display);
uint32_t CGDisplayVendorNumber(CGDirectDisplayID display);
uint32_t CGDisplayModelNumber(CGDirectDisplayID display);
uint32_t CGDisplaySerialNumber(CGDirectDisplayID display);
// CGDisplayCreateUUIDFromDisplayID followed by CFUUIDCreateString: absent when the display has no UUID.
std::optional<std::string> CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID display);
bool CGDisplayIsBuiltin(CGDirectDisplayID display);
bool CGDisplayIsAsleep(CGDirectDisplayID display);

// The pointer in AppKit coordinates (NSEvent.mouseLocation).
CGPoint NSEventMouseLocation();

// The window server's session dictionary; "CGSSessionScreenIsLocked" is present while locked.
std::optional<CFDictionary> CGSessionCopyCurrentDictionary();

}  // namespace vorn
