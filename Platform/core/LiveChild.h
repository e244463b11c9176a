#pragma once
// A child process that keeps running while the caller talks to it: its standard input is written
// over time, its standard output read by the caller's own loop, its standard error collected. When it
// exits, a handler runs on a thread of its own with the exit status and everything it wrote to
// standard error. The child leads its own process group, and terminate() signals the whole group.
#include <sys/types.h>

#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/Result.h"

namespace vorn {

class LiveChild {
public:
    // Exit status (128 + N for a signal) and standard error as written.
    using Exited = std::function<void(int status, std::string standardError)>;

    static Result<std::shared_ptr<LiveChild>, std::string> start(const std::vector<std::string>& argv,
                                                               const std::map<std::string, std::string>& extraEnvironment,
                                                               Exited exited);
    ~LiveChild();
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    pid_t pid() const { return pid_; }
    // The read end of the child's standard output; the caller reads it and it stays open until the
    // LiveChild goes.
    int outputFd() const { return out_; }
    // Writes every byte to the child's standard input; false once the child stopped reading (never
    // the broken-pipe signal).
    bool write(std::string_view bytes);
    // Closes the child's standard input.
    void closeInput();
    // SIGTERM to the child's process group.
    void terminate();

private:
    LiveChild() = default;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    // Set once the child has been reaped: its id (and group) may then belong to another process.
    std::shared_ptr<std::atomic<bool>> reaped_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vorn
