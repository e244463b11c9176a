#pragma once
// One vendor tool process on pipes: started through the login shell in its own process group, its
// standard error appended to the agent log, its standard input written without ever blocking the
// holder (an outgoing queue served from the poll loop).
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quon-zera/Result.h"

namespace quon {

class VendorProcess {
public:
    // Bytes that may wait for the vendor to read its input before further writes fail.
    static constexpr std::size_t kInputQueueCap = 64u * 1024u * 1024u;

    VendorProcess() = default;
    VendorProcess(const VendorProcess&) = delete;
    VendorProcess& operator=(const VendorProcess&) = delete;
    ~VendorProcess();

    // Runs `<shell> -l -c 'exec "$@"' sh <argv…>` in `cwd`. The refusal is "spawn <argv joined>: <why>",
    // or the system error text when the agent log cannot be opened.
    static Result<std::unique_ptr<VendorProcess>, std::string> spawn(const std::string& shell,
                                                                     const std::vector<std::string>& argv,
                                                                     const std::string& cwd,
                                                                     const std::string& agent_log_path);

    pid_t pid() const { return pid_; }
    int output_fd() const { return stdout_; }
    bool has_input() const { return stdin_ >= 0; }
    // The write end of standard input while bytes wait for the vendor, else -1.
    int pending_input_fd() const { return queue_.empty() ? -1 : stdin_; }

    // Queues `bytes` and a newline and writes what the pipe takes now. False when standard input is
    // closed or broken, or the queue would exceed its cap.
    bool write_line(const std::string& bytes);
    // Writes queued input the pipe takes now; false when the pipe is broken (the queue is dropped).
    bool flush_input();
    // Reads at most `limit` bytes of standard output; empty at end of output, on error or when nothing
    // is there.
    std::string read_output(std::size_t limit);

    // The exit code once the process has ended (128 when a signal ended it), collecting it and
    // closing its input; none while it runs.
    std::optional<int> try_collect();
    // SIGINT to the process group; false when it could not be sent.
    bool interrupt();
    // Ends the process: input closed, SIGHUP to its group, 300 ms of grace, then SIGKILL to the
    // group (the vendor when it is still running, and any tool process of it that outlived it),
    // and collects it. Its exit code, or none when it was collected before.
    std::optional<int> stop();

private:
    void close_pipes();

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string queue_;
    bool collected_ = false;
    std::optional<int> exit_code_;
};

// The code of a wait status: the exit status, or 128 when a signal ended the process.
int vendor_exit_code(int status);

}  // namespace quon
