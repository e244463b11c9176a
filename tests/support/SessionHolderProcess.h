#pragma once
// A process whose command line names a session the way a holder's does ("--id <id>"), so that the
// liveness checks take it for that session's holder, while it only waits on a pipe until the
// fixture goes (then it is killed and reaped).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/TestSupport.h"

namespace vorn::test {

class SessionHolderProcess {
public:
    explicit SessionHolderProcess(const std::string& id) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(ends[0], 0);
            ::execl("/bin/sh", "sh", "-c", "read line", "sh", "--id", id.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[0]);
        feed_ = ends[1];
        const std::string named = std::string("--id") + '\0' + id + '\0';
        ready_ = pid_ > 0 && eventually([&] {
                     std::ifstream in("/proc/" + std::to_string(pid_) + "/cmdline", std::ios::binary);
                     std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                     return line.find(named) != std::string::npos;
                 }, 10);
    }
    ~SessionHolderProcess() {
        if (feed_ >= 0) ::close(feed_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SessionHolderProcess(const SessionHolderProcess&) = delete;
    SessionHolderProcess& operator=(const SessionHolderProcess&) = delete;

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int feed_ = -1;
    bool ready_ = false;
};

}  // namespace vorn::test
