#pragma once
// The end of processes that are not our children, through a process file descriptor each (pidfd),
// delivered on a run loop: for what is otherwise learnt only by asking again and again whether a
// process still runs.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "Platform/core/RunLoop.h"

namespace vorn {

class ProcessEndWatch {
public:
    explicit ProcessEndWatch(std::function<void(pid_t)> ended, RunLoop& loop = RunLoop::main());
    ~ProcessEndWatch();
    ProcessEndWatch(const ProcessEndWatch&) = delete;
    ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

    // Watches exactly these processes from now on: new ones are added, ones left out are let go. A
    // process that has already ended is reported at once, on the loop; one that cannot be watched
    // (a kernel without pidfd, another user's process) gives false, and the owner must look for
    // itself then.
    bool follow(const std::set<pid_t>& pids);
    size_t size() const { return watched_.size(); }

private:
    struct Watched {
        int fd = -1;
        uint64_t loopWatch = 0;
    };
    void drop(pid_t pid);

    std::function<void(pid_t)> ended_;
    RunLoop& loop_;
    std::map<pid_t, Watched> watched_;
};

}  // namespace vorn
