#pragma once
// The control socket's read-only reports of the window manager: the status object (also the hello's
// state) and one row per managed window, with the window facts those rows are made of. Main thread.
#include <sys/types.h>

#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/layout/Geometry.h"

namespace vorn {
class WindowManager;
}

namespace vorn::DeskReports {

nlohmann::json cliStatus(WindowManager& wm);
nlohmann::json cliWindows(WindowManager& wm);
// The layout export as the `layout` verb reports it; {} before the export is made.
nlohmann::json cliLayout(WindowManager& wm);
// "away", "float", "centre", "right", "left" or "tile".
std::string columnOf(WindowManager& wm, WindowID id);
std::string titleOf(WindowManager& wm, WindowID id);
// Window titles read within one command: an application that timed out once is not asked again.
std::string titleWithin(WindowManager& wm, WindowID id, std::set<pid_t>& timedOut);

}  // namespace vorn::DeskReports
