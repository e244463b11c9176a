#pragma once
// Snap mode: the system's window animations off, the resize time shortened and the Dock's minimise
// effect "scale", each setting changed through the desktop-reading tool, its value from before the
// first switch-on remembered so that switching off restores it. Runs on the calling thread and waits
// for every run of the tool: callers keep it off the main thread.
#include <string>
#include <vector>

namespace vorn::Snap {

struct Report {
    // One line per setting: "<id> → <value> (<verdict>)", the verdict "?" when the tool gave none.
    std::vector<std::string> lines;
    // One line per setting the tool did not change: "<id>: <why>".
    std::vector<std::string> failed;
};

// Stores the switch, changes each setting and reports how each went.
Report apply(bool on);
// The lines of `apply`.
std::vector<std::string> set(bool on);

}  // namespace vorn::Snap
