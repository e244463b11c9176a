#pragma once
// This process and the others, as the application needs them: its own id, whether another process
// is there, signals to it, and the broken-pipe signal a write to a closed socket would raise.
#include <sys/types.h>

namespace vorn::Processes {

pid_t currentID();
// True while a process with this id exists, also one this user may not signal.
bool exists(pid_t pid);
// Sends `signal`; false when the process is gone or may not be signalled.
bool sendSignal(pid_t pid, int signal);
// Writes to a closed pipe or socket fail with an error instead of ending the process.
void ignoreBrokenPipes();

}  // namespace vorn::Processes
