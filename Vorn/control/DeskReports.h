#pragma once
// The control socket's read-only reports of the window manager: the status object (also the hello's
// state) and one row per managed window, with the window facts those rows are made of. Main thread.
#include <sys/types.h>

#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/layout/Geometry.h"

namespace vorn {
class DeskCore;
}

namespace vorn::DeskReports {

nlohmann::json cliStatus(DeskCore& wm);
nlohmann::json cliWindows(DeskCore& wm);
// The layout export as the `layout` verb reports it; {} before the export is made.
nlohmann::json cliLayout(DeskCore& wm);
// "away", "float", "centre", "right", "left" or "tile".
std::string columnOf(DeskCore& wm, WindowID id);
std::string titleOf(DeskCore& wm, WindowID id);
// Window titles read within one command: an application that timed out once is not asked again.
std::string titleWithin(DeskCore& wm, WindowID id, std::set<pid_t>& timedOut);

}  // namespace vorn::DeskReports
