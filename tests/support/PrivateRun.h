#pragma once
// What one test program owns for its whole run: a private home (HOME, the XDG folders and the holder's
// sessions folder point into it before any test starts, so no test can reach the real home), and a
// marker in its environment that every process it starts inherits, so that whatever a test left
// running is found and ended when the program ends. Should the program end without its own clearing
// (a crash, a signal, an exit from inside a test), a watcher it forked first ends what carries the
// mark and removes the folders the program made.
#include <sys/types.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn::test {

// The environment variable that marks a test program's processes; its value is the program's
// private folder.
inline constexpr const char* kTestProcessMarker = "VORN_TEST_PROCESS";

// The list, inside the private folder, of the folders the program's tests made elsewhere (one path a
// line): what the watcher removes besides the private folder itself.
inline constexpr const char* kFoldersMadeList = "folders-made";

class PrivateRun {
public:
    // Makes the private folder (under $VORN_TEST_RUN when the suite's script gives one, else /tmp)
    // and points the environment into it. A test program started again by one of its own tests (a
    // death test's child runs the program anew) keeps the private folder it inherited, which stays
    // its first run's to remove.
    PrivateRun();
    ~PrivateRun();
    PrivateRun(const PrivateRun&) = delete;
    PrivateRun& operator=(const PrivateRun&) = delete;

    const std::string& root() const { return root_; }
    // False in a program that took over its parent's private folder.
    bool owned() const { return owned_; }

    // Ends every process that still carries this program's marker after `graceSeconds` (time for a
    // holder to finish its own shutdown) with SIGKILL. Returns one line per process it had to end,
    // naming its pid and command line. The watcher is not among them.
    std::vector<std::string> endStragglers(double graceSeconds);

    // The watcher's pid (-1 in a program that took over its parent's folder, or when it could not
    // be started).
    pid_t watcher() const { return watcher_; }

private:
    void startWatcher();

    std::string root_;
    bool owned_ = true;
    pid_t watcher_ = -1;
    int watcherLine_ = -1;  // its end of the pipe; a byte on it says the program cleared up itself
};

// The pids of the processes whose environment has `name=value`, leaving out this process.
std::vector<int> processesMarked(const std::string& name, const std::string& value);

// The pids of the live processes (zombies left out) of the session `sessionId`: a terminal's
// programs, whose session is led by the program the terminal started.
std::vector<int> processesInSession(int sessionId);

// True when `pid` carries this test program's marker: a process one of its tests started, never
// another program's that happens to have a pid a record still names.
bool startedByThisProgram(int pid);

// What is left to read of `in`, "" when nothing can be read. A file of another process's /proc folder
// fails with ESRCH once that process has ended, even after it was opened; read with a stream's
// buffer iterator that failure escapes as an exception, so tests read such files through this.
std::string readRest(std::istream& in);
// The whole of /proc/<pid>/<name>, "" when the process has ended or the file cannot be read.
std::string readProcessFile(int pid, const std::string& name);

// True while `pid` runs; an ended process not yet waited for (a zombie) runs no more.
bool processRuns(int pid);

// Ends with SIGKILL every process this program started whose HOME is `home`, and waits (up to
// `seconds`) until none runs: a test's holders outlive the vorn that started them by design, and
// one still writing into its home as the home is removed keeps a part of it behind. Returns one
// line per process still running at the deadline.
std::vector<std::string> endProcessesOfHome(const std::string& home, double seconds = 10);

// "<pid> <command line>" of a process, for a report.
std::string describeProcess(int pid);

}  // namespace vorn::test
