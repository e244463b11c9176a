#pragma once
// Guarded access to process identifiers: whether a process is alive, and sending it a signal, never
// touching this application's own process, process 1, or a process group (0 or negative identifiers).
#include <cstdint>

namespace vorn::Pid {

// In range (2 … 2,147,483,647) and not this process; asks the system nothing.
bool isSession(int64_t pid);
// A session identifier whose process exists (signal 0 succeeds, or is refused with EPERM because the
// process belongs to another user).
bool alive(int64_t pid);
// Sends `signal` to a session identifier; true when the system accepted it.
bool signal(int64_t pid, int32_t signal);

}  // namespace vorn::Pid
