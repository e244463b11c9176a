#pragma once
// Snap mode: the system's window animations off, the resize time shortened and the Dock's minimise
// effect "scale", each setting changed through the desktop-reading tool, its value from before the
// first switch-on remembered so that switching off restores it. Runs on the calling thread.
#include <string>
#include <vector>

namespace vorn::Snap {

// Stores the switch, changes each setting and answers one line per setting:
// "<id> → <value> (<verdict>)", the verdict "?" when the tool gave none.
std::vector<std::string> set(bool on);

}  // namespace vorn::Snap
