/*
 * Starts the helper with its standard output on a pipe, hands that output out as one JSON value
 * per line under a deadline, and ends with either wait(), which gives the exit code, or the
 * destructor, which terminates and reaps the child.
 */
#pragma once
// The control-socket helper `vorn` left running (for example `subscribe`), its standard output read
// line by line as it comes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"

extern char** environ;

namespace vorn::test {

class StreamingHelper {
public:
    explicit StreamingHelper(std::vector<std::string> args) {
        args.insert(args.begin(), kVornHelper);
        std::vector<char*> argv;
        // The pointers lead into `args`, which must not change until the spawn has read them.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        // Close-on-exec keeps both pipe ends out of the child, while the dup2 copy on descriptor 1
        // stays open.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (::posix_spawn(&pid_, kVornHelper.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        fd_ = out[0];
    }
    ~StreamingHelper() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The next line, or nothing after `seconds` (scaled) or at the end of the output.
    std::optional<nlohmann::json> nextLine(double seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * timeScale());
        // One read may bring several lines: the rest waits in `buffer_`, and the next call returns
        // it without polling.
        while (buffer_.find('\n') == std::string::npos) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, size_t(n));
        }
        std::string line = buffer_.substr(0, buffer_.find('\n'));
        buffer_.erase(0, line.size() + 1);
        // With exceptions off, a line that is not JSON comes back as a discarded value, not as
        // nullopt.
        return nlohmann::json::parse(line, nullptr, false);
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // The child is reaped, so the destructor must not signal a pid the system may reuse.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace vorn::test
