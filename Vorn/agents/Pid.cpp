/*
 * Puts one range check before each system call on a pid.
 */
#include "Vorn/agents/Pid.h"

#include "Platform/system/Processes.h"

namespace vorn::Pid {

// The upper bound keeps the casts to pid_t below from changing the number.
bool isSession(int64_t pid) { return pid >= 2 && pid <= 2'147'483'647 && pid != static_cast<int64_t>(Processes::currentID()); }

bool alive(int64_t pid) {
    if (!isSession(pid)) return false;
    return Processes::exists(static_cast<pid_t>(pid));
}

bool signal(int64_t pid, int32_t sig) {
    if (!isSession(pid)) return false;
    return Processes::sendSignal(static_cast<pid_t>(pid), sig);
}

}  // namespace vorn::Pid
