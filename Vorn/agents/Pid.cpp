#include "Vorn/agents/Pid.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vorn::Pid {

bool isSession(int64_t pid) { return pid >= 2 && pid <= 2'147'483'647 && pid != static_cast<int64_t>(::getpid()); }

bool alive(int64_t pid) {
    if (!isSession(pid)) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool signal(int64_t pid, int32_t sig) {
    if (!isSession(pid)) return false;
    return ::kill(static_cast<pid_t>(pid), sig) == 0;
}

}  // namespace vorn::Pid
