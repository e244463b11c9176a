#pragma once
// The stand-in for the unified system log: messages go to syslog, or to standard error when the
// program runs in the foreground of a terminal (or VORN_LOG_STDERR=1). Safe from any thread.
#include <string>

namespace vorn::SystemLog {

void info(const std::string& message);
// Something went wrong that the program gets past (standard error: "vorn[warning] …").
void warning(const std::string& message);
void error(const std::string& message);

// Forces standard error (true) or syslog (false) instead of the automatic choice.
void setForeground(bool foreground);

// A problem the user should be able to find: it goes to the writer the application installed (its
// own log, which also copies it here), else to the system log as an error. A machine without a
// system log still shows it, in the application's log.
void problem(const std::string& message);
using ProblemWriter = void (*)(const std::string& message);
// Installs the writer of problem(); nullptr goes back to the system log alone.
void setProblemWriter(ProblemWriter writer);

}  // namespace vorn::SystemLog
