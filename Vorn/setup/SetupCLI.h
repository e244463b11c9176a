#pragma once
// The control socket's `setup messages …` command: the setup state of the messages service, the
// service command line, the sign-in profile and one setup step, each answered in one reply. Runs on
// the socket server's handler thread and blocks it while the service runs; the service itself runs
// on that same thread, ended at its ceiling, so nothing is left to report after the answer.
#include <string>
#include <vector>

#include "Vorn/base/CommandResult.h"

namespace vorn::SetupCLI {

CommandResult run(const std::vector<std::string>& args);

// How long the main thread is given to start reading or writing the user defaults before the
// command answers busy (the socket's own wait for any command).
inline double mainWait = 3.0;

}  // namespace vorn::SetupCLI
