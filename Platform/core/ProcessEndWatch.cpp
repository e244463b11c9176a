/*
 * Keeps one process descriptor and one loop watch for each followed pid. follow() brings that set
 * in line with the one it is given, and both a pid left out and a process that ended are let go
 * through drop().
 */
#include "Platform/core/ProcessEndWatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {

namespace {
int openProcess(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    // Differs from ESRCH, so follow() answers false instead of reporting an end.
    errno = ENOSYS;
    return -1;
#endif
}
}  // namespace

ProcessEndWatch::ProcessEndWatch(std::function<void(pid_t)> ended, RunLoop& loop)
    : ended_(std::move(ended)), loop_(loop) {}

ProcessEndWatch::~ProcessEndWatch() {
    while (!watched_.empty()) drop(watched_.begin()->first);
}

void ProcessEndWatch::drop(pid_t pid) {
    auto it = watched_.find(pid);
    if (it == watched_.end()) return;
    // Unwatched before the close, so the loop does not poll a closed or reused number.
    loop_.unwatch(it->second.loopWatch);
    ::close(it->second.fd);
    watched_.erase(it);
}

bool ProcessEndWatch::follow(const std::set<pid_t>& pids) {
    for (auto it = watched_.begin(); it != watched_.end();) {
        const pid_t pid = it->first;
        // Stepped first, because drop() erases the entry.
        ++it;
        if (!pids.count(pid)) drop(pid);
    }
    bool all = true;
    for (pid_t pid : pids) {
        if (pid <= 0 || watched_.count(pid)) continue;
        const int fd = openProcess(pid);
        if (fd < 0) {
            if (errno == ESRCH) {
                // Gone between the look that named it and now.
                loop_.post([ended = ended_, pid] { if (ended) ended(pid); });
            } else {
                all = false;
            }
            continue;
        }
        // A process file descriptor turns readable when its process ends.
        const uint64_t loopWatch = loop_.watch(fd, RunLoop::Readable, [this, pid](unsigned) {
            // Copied, and the pid dropped, before the call, so the handler may call follow() or
            // destroy this object. The loop holds the callback, and with it pid, until it returns.
            auto ended = ended_;
            drop(pid);
            if (ended) ended(pid);
        });
        watched_[pid] = Watched{fd, loopWatch};
    }
    return all;
}

}  // namespace vorn
