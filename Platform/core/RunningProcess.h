#pragma once
// The long-running form of a child process: a program that runs while the caller goes on, whose
// output reaches the caller's run loop while it runs (in chunks, in lines or whole at the end), whose
// standard input is given bytes, a pipe the caller keeps writing to, or the null device, and whose end
// is reported once, after the child has exited and its output has reached its end. Standard error goes
// to the null device. The child leads its own process group: terminating it, its deadline and its
// output cap end the whole group (terminate signal, then kill after a short grace), so a grandchild
// that kept the output open cannot keep the run alive.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/core/RunLoop.h"

namespace vorn {

struct RunningProcessSpec {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH when it holds no "/"
    enum class Input { null, bytes, pipe };
    Input input = Input::null;
    std::string inputBytes;  // Input::bytes: written, then the input is closed
    enum class Output { whole, chunks, lines };
    Output output = Output::whole;
    double timeoutSeconds = 0;  // 0: no deadline
    // Bytes of output (whole and chunks) or of one line (lines) past which the run fails: the group is
    // ended and the end reports `overCap`. 0: no cap.
    size_t outputCap = 0;
    double killGraceSeconds = 2;  // between the terminate signal and the kill
};

struct RunningProcessEnd {
    bool launched = false;
    std::string error;      // why it could not be started
    int status = -1;        // the exit status, or the signal number when `signalled`
    bool signalled = false;
    bool timedOut = false;  // the deadline ended it
    bool overCap = false;   // the output cap ended it
    std::string output;     // Output::whole: everything it wrote
};

class RunningProcess {
public:
    using OnOutput = std::function<void(std::string piece)>;
    using OnEnd = std::function<void(RunningProcessEnd end)>;

    // Starts the child. `onOutput` (chunks and lines: one call per chunk or per line, without its line
    // feed; a last unterminated line is flushed before the end) and `onEnd` run on `loop`, `onEnd`
    // exactly once, also when the program cannot be started. Dropping the returned handle does not
    // stop the child; terminate() does.
    static std::shared_ptr<RunningProcess> start(RunningProcessSpec spec, OnOutput onOutput, OnEnd onEnd,
                                                 RunLoop& loop = RunLoop::main());
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    pid_t pid() const;
    // Input::pipe: queues bytes for the child's standard input (any thread); false once the input is
    // closed or the child stopped reading.
    bool write(std::string_view bytes);
    void closeInput();
    // Ends the child's whole group: terminate now, kill after the grace. Any thread; idempotent.
    void terminate();
    // True until the end has been reported.
    bool running() const;

    struct Shared;

private:
    RunningProcess() = default;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vorn
