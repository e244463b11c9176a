#pragma once
// The user's login shell (SHELL, else the password database's entry, else /bin/sh) and a command
// run through it as a login shell ("-l -c"), with no standard input and a time-out, so that the
// user's own PATH is seen. Runs on the calling thread: callers use a background queue.
#include <map>
#include <string>

#include "Platform/core/ChildProcess.h"

namespace vorn::LoginShell {

std::string path();
ProcessResult run(const std::string& command, double timeoutSeconds);
// With an environment read beforehand (for example on the main thread, before handing the run to a
// worker): the worker then never reads this process's environment while another thread may change it.
ProcessResult run(const std::string& command, double timeoutSeconds, const std::map<std::string, std::string>& environment);

}  // namespace vorn::LoginShell
