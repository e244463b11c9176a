/*
 * Writes the log line that the header's default operations share.
 */
#include "Vorn/shell/ShellDesk.h"

#include "Vorn/base/Log.h"

namespace vorn {

void ShellDesk::standIn(const std::string& call) { Log::info("interim: " + call + " (not wired to the window manager yet)"); }

}  // namespace vorn
