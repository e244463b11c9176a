#pragma once
// The window server's window list as the desk reads it: whether one window is on screen, and every
// window with its bounds and on-screen flag. Any thread.
#include <map>
#include <optional>
#include <vector>

#include "Vorn/windows/LiveWindow.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

struct WindowListEntry;

// Whether the window server shows the window; none when it cannot tell.
std::optional<bool> windowOnScreen(WindowID id);
// Every window of the window server; none when the list cannot be read.
std::optional<std::map<WindowID, LiveWindow>> liveWindows();
// The same from a list already read (readWindowList).
std::map<WindowID, LiveWindow> liveWindows(const std::vector<WindowListEntry>& list);

}  // namespace vorn
