#pragma once
// A real process for liveness checks: `sleep 60`, killed and reaped with the test.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vorn::test {

struct SleepingProcess {
    pid_t pid = 0;
    SleepingProcess() {
        const char* argv[] = {"sleep", "60", nullptr};
        posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ);
    }
    ~SleepingProcess() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    SleepingProcess(const SleepingProcess&) = delete;
    SleepingProcess& operator=(const SleepingProcess&) = delete;
};

}  // namespace vorn::test
