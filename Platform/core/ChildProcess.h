#pragma once
// Child processes run from an argument vector (never through a shell), with their own environment and
// working folder, standard output and error captured, optional standard input, and a time-out that
// kills the child and everything it started. The child runs in its own process group.
#include <spawn.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"

namespace vorn {

// The size a pseudo-terminal reports to the child.
struct TerminalSize {
    unsigned short columns = 80;
    unsigned short rows = 24;
};

struct ProcessSpec {
    std::vector<std::string> argv;  // argv[0] is looked up in PATH when it holds no "/"
    // The child's whole environment; nullopt inherits this process's environment.
    std::optional<std::map<std::string, std::string>> environment;
    // Set or override these on top of the environment (inherited or given).
    std::map<std::string, std::string> extraEnvironment;
    std::string workingDirectory;  // empty: this process's
    std::string standardInput;     // written to the child, then its input is closed
    double timeoutSeconds = 0;     // 0: no time-out
    // At the time-out the whole process group first gets SIGTERM and this long to end before SIGKILL;
    // 0 kills it at once. Either way nothing of the group outlives the run.
    double terminateGraceSeconds = 0;
    size_t outputLimit = 64u << 20;  // bytes kept of each of standard output and error
    // Run the child on a new pseudo-terminal of this size instead of pipes: its standard input,
    // output and error are the terminal (it leads a new session with the terminal as its
    // controlling terminal), everything it prints arrives in standardOutput, and standardInput is
    // typed into the terminal (which echoes it) rather than closed after writing.
    std::optional<TerminalSize> pseudoTerminal;
};

struct ProcessResult {
    bool launched = false;      // false: the program could not be started (see error)
    std::string error;          // why it could not be started
    int exitCode = -1;          // the exit status when it exited normally
    int signal = 0;             // the terminating signal, 0 when it exited normally
    bool timedOut = false;      // it was killed because the time-out ran out
    std::string standardOutput;
    std::string standardError;
    bool succeeded() const { return launched && !timedOut && signal == 0 && exitCode == 0; }
};

namespace ChildProcess {

// Runs the child to its end on the calling thread (for serial queues and command-line tools).
ProcessResult runSync(const ProcessSpec& spec);

// Spawn attributes every child starts with: no blocked signals and default dispositions, whatever this
// process set, and (with POSIX_SPAWN_SETPGROUP or POSIX_SPAWN_SETSID among `flags`) a process group
// of its own. `attr` is initialised here; the caller destroys it.
void initChildAttributes(posix_spawnattr_t& attr, short flags);

// Starts the child without blocking the loop; `done` runs on `loop` when it has ended.
void run(ProcessSpec spec, std::function<void(ProcessResult)> done, RunLoop& loop = RunLoop::main());

// Starts a program that goes its own way (a daemon that outlives the caller): standard input, output
// and error on the null device (standard error into the file `standardErrorPath` instead when one is
// given, made or emptied), `environment` as its whole environment, a process group of its own.
// Nobody waits for it: a helper thread only reaps it when it ends. The refusal says why it could not
// be started.
Result<pid_t, std::string> launchDetached(const std::vector<std::string>& argv,
                                          const std::map<std::string, std::string>& environment,
                                          const std::string& standardErrorPath = {});

}  // namespace ChildProcess

}  // namespace vorn
