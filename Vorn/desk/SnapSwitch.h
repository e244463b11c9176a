#pragma once
// Snap mode: the system's window animations off, the resize time shortened and the Dock's minimise
// effect "scale", each setting changed through the desktop-reading tool, its value from before the
// first switch-on remembered so that switching off restores it. The switches run on one worker of
// their own, one at a time in the order asked: an "off" asked while an "on" still runs waits for it,
// and so restores the user's own settings that "on" recorded.
#include <functional>
#include <string>
#include <vector>

namespace vorn::Snap {

struct Report {
    // One line per setting: "<id> → <value> (<verdict>)", the verdict "?" when the tool gave none.
    std::vector<std::string> lines;
    // One line per setting the tool did not change: "<id>: <why>".
    std::vector<std::string> failed;
};

// Queues a switch and returns at once: when its turn comes it stores the switch, changes each
// setting, and hands how each went to `done`, on the worker.
void queue(bool on, std::function<void(Report)> done);
// Queues a switch and waits for its turn and its end: callers keep it off the main thread.
Report apply(bool on);
// The lines of `apply`.
std::vector<std::string> set(bool on);

}  // namespace vorn::Snap
