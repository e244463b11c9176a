/*
 * Runs a child process to its end and collects its output, exit status and any time-out. Pipes or
 * a pseudo-terminal are set up first, then the child is spawned in a process group of its own, and
 * a single poll loop feeds its input, drains its output, watches for its exit and enforces the
 * deadline. That group is what lets a time-out signal the child's descendants too. The
 * asynchronous variant wraps the blocking one in a thread and posts the result to a run loop.
 */
#include "Platform/core/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>

namespace vorn::ChildProcess {

namespace {

// A steady clock, so that changing the wall clock neither shortens nor stretches a deadline.
double monotonicNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Later writes win in the map, so extraEnvironment overrides both an inherited and a given
// environment. Inherited entries split at the first "=": "A=b=c" gives the key "A" and the value
// "b=c", and an entry without "=" is dropped.
std::vector<std::string> buildEnvironment(const ProcessSpec& spec) {
    std::map<std::string, std::string> env;
    if (spec.environment) {
        env = *spec.environment;
    } else {
        for (char** e = environ; e && *e; ++e) {
            std::string kv(*e);
            auto eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
    }
    for (auto& [k, v] : spec.extraEnvironment) env[k] = v;
    std::vector<std::string> out;
    out.reserve(env.size());
    for (auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
}

// The result points into the strings' own buffers and ends with the null that the spawn calls
// require. The vector passed in must stay alive and unchanged for as long as the pointers are
// used.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A pidfd becomes readable when the process ends, so poll can wait for output and exit together.
// On -1 runSync falls back to waking at short intervals.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Resetting to -1 makes a second close harmless, and -1 also tells the poll loop that this end is
// finished.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

struct Terminal {
    int master = -1;
    std::string slavePath;
};

// A new pseudo-terminal of the given size; the child opens its slave side by path.
Result<Terminal, std::string> openTerminal(const TerminalSize& size) {
    // O_NOCTTY keeps the new terminal from becoming this process's own controlling terminal.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return unexpected(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        // The reason is copied before close, which may overwrite errno.
        std::string why = std::strerror(errno);
        ::close(master);
        return unexpected("cannot prepare a pseudo-terminal: " + why);
    }
    winsize ws{};
    ws.ws_col = size.columns;
    ws.ws_row = size.rows;
    ::ioctl(master, TIOCSWINSZ, &ws);
    return Terminal{master, name};
}

}  // namespace

void initChildAttributes(posix_spawnattr_t& attr, short flags) {
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The dispositions of SIGKILL and SIGSTOP cannot be changed, so they stay out of the set to be
    // reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Group 0 means a group whose id is the child's own pid. It takes effect only when the flags
    // include POSIX_SPAWN_SETPGROUP.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
}

ProcessResult runSync(const ProcessSpec& spec) {
    ProcessResult result;
    if (spec.argv.empty() || spec.argv[0].empty()) {
        result.error = "no program given";
        return result;
    }
    // The parent's ends: input to write, output and error to read (one master for a terminal).
    int inFd = -1, outFd = -1, errFd = -1;
    // Entries become -1 when closed, so closeAll can run later without closing a reused descriptor
    // number.
    std::vector<int> childEnds;  // closed in the parent once the child has started
    auto closeAll = [&] {
        for (int* fd : {&inFd, &outFd, &errFd}) closeFd(*fd);
        for (int& fd : childEnds) closeFd(fd);
    };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (spec.pseudoTerminal) {
        auto terminal = openTerminal(*spec.pseudoTerminal);
        if (!terminal) {
            result.error = terminal.error();
            posix_spawn_file_actions_destroy(&actions);
            return result;
        }
        // A new session (which is also a new process group, so a time-out still ends everything the
        // child started); opening the terminal after setsid makes it the controlling terminal.
        outFd = terminal->master;
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal->slavePath.c_str(), O_RDWR, 0);
        // Output and error are copies of the one terminal descriptor. errFd therefore stays -1 and
        // standardError stays empty in this mode.
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
        flags |= POSIX_SPAWN_SETSID;
    } else {
        int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
        // Close-on-exec leaves the child with only the dup2 copies made below. If it also held the
        // write end of its own input, it would never see end of file there.
        bool made = ::pipe2(inPipe, O_CLOEXEC) == 0 && ::pipe2(outPipe, O_CLOEXEC) == 0 && ::pipe2(errPipe, O_CLOEXEC) == 0;
        // Taken over even if a pipe failed: ends that were never made are still -1, so closeAll
        // closes exactly those that exist.
        inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];
        childEnds = {inPipe[0], outPipe[1], errPipe[1]};
        if (!made) {
            result.error = std::string("cannot create pipes: ") + std::strerror(errno);
            closeAll();
            posix_spawn_file_actions_destroy(&actions);
            return result;
        }
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    if (!spec.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, spec.workingDirectory.c_str());

    // In its own process group so that a time-out can end everything it started.
    posix_spawnattr_t attr;
    initChildAttributes(attr, flags);

    std::vector<std::string> args = spec.argv;
    std::vector<std::string> env = buildEnvironment(spec);
    auto argvC = cStrings(args);
    auto envC = cStrings(env);
    pid_t pid = -1;
    int rc;
    if (spec.argv[0].find('/') != std::string::npos) {
        rc = posix_spawn(&pid, argvC[0], &actions, &attr, argvC.data(), envC.data());
    } else {
        // PATH lookup follows this process's PATH.
        rc = posix_spawnp(&pid, argvC[0], &actions, &attr, argvC.data(), envC.data());
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // While the parent holds the write ends of the output pipes, reading them could never reach
    // end of file.
    for (int& fd : childEnds) closeFd(fd);
    if (rc != 0) {
        result.error = "cannot start " + spec.argv[0] + ": " + std::strerror(rc);
        closeAll();
        return result;
    }
    result.launched = true;

    // A separate descriptor lets the input be closed after the last byte while the terminal stays
    // open for reading.
    if (spec.pseudoTerminal && !spec.standardInput.empty()) inFd = ::dup(outFd);  // typed into the terminal
    for (int fd : {inFd, outFd, errFd})
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t inOff = 0;
    // With nothing to write, a piped child sees end of file on its input at once.
    if (spec.standardInput.empty()) closeFd(inFd);
    int pidFd = openPidFd(pid);
    bool exited = false;
    int status = 0;
    double deadline = spec.timeoutSeconds > 0 ? monotonicNow() + spec.timeoutSeconds : 0;

    auto drain = [&](int& fd, std::string& into) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                // Bytes past the limit are read and thrown away, so the child never blocks on a
                // full pipe. With a limit of 100 and 90 held, a read of 30 keeps 10 and later
                // reads keep none.
                size_t room = spec.outputLimit > into.size() ? spec.outputLimit - into.size() : 0;
                into.append(buf, std::min(room, static_cast<size_t>(n)));
                continue;
            }
            if (n < 0 && (errno == EINTR)) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            closeFd(fd);  // end of file or a read error
            return;
        }
    };

    // Closed outputs alone do not end the loop, since a child may close them and go on running.
    // Once it has been reaped, one last drain is enough.
    while (!exited || outFd >= 0 || errFd >= 0) {
        if (exited) {
            // The child is gone; take what its pipes still hold, but do not wait for a grandchild
            // that kept them open.
            if (outFd >= 0) drain(outFd, result.standardOutput);
            if (errFd >= 0) drain(errFd, result.standardError);
            break;
        }
        std::vector<pollfd> fds;
        if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
        if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
        if (errFd >= 0) fds.push_back({errFd, POLLIN, 0});
        if (pidFd >= 0) fds.push_back({pidFd, POLLIN, 0});
        // Without a pidfd nothing wakes poll on exit, so it returns every 20 ms for the waitpid
        // below.
        int timeoutMs = pidFd >= 0 ? -1 : 20;
        if (deadline > 0) {
            double left = deadline - monotonicNow();
            if (left <= 0) {
                result.timedOut = true;
                bool reaped = false;
                if (spec.terminateGraceSeconds > 0) {
                    ::kill(-pid, SIGTERM);
                    const double until = monotonicNow() + spec.terminateGraceSeconds;
                    while (!reaped && monotonicNow() < until) {
                        // Draining goes on during the grace period, so a child blocked on a full
                        // pipe can still finish its shutdown.
                        if (outFd >= 0) drain(outFd, result.standardOutput);
                        if (errFd >= 0) drain(errFd, result.standardError);
                        reaped = ::waitpid(pid, &status, WNOHANG) == pid;
                        if (!reaped) ::usleep(20'000);
                    }
                }
                // The leader may be gone while something it started still holds the pipes.
                ::kill(-pid, SIGKILL);
                if (!reaped) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                }
                // The next pass takes the exited branch, which collects the remaining output and
                // leaves the loop.
                exited = true;
                continue;
            }
            // Rounded up so that poll never gets 0 and spins just before the deadline: 0.0004 s
            // left gives 1 ms, 1.25 s gives 1251.
            int ms = static_cast<int>(left * 1000) + 1;
            timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
        }
        int n = ::poll(fds.data(), fds.size(), timeoutMs);
        if (n < 0 && errno != EINTR) break;
        for (auto& p : fds) {
            if (!p.revents) continue;
            if (p.fd == inFd) {
                // A write may accept only part of the input; inOff remembers where the next one
                // continues.
                ssize_t w = ::write(inFd, spec.standardInput.data() + inOff, spec.standardInput.size() - inOff);
                if (w > 0) inOff += static_cast<size_t>(w);
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || inOff >= spec.standardInput.size()) closeFd(inFd);
            } else if (p.fd == outFd) {
                drain(outFd, result.standardOutput);
            } else if (p.fd == errFd) {
                drain(errFd, result.standardError);
            }
        }
        // Checked on every pass, because a ready pidfd has no branch of its own above.
        if (::waitpid(pid, &status, WNOHANG) == pid) exited = true;
    }
    // Reached unreaped only when poll itself failed; the child still has to be waited for to
    // obtain its status.
    if (!exited) ::waitpid(pid, &status, 0);
    closeFd(inFd);
    closeFd(outFd);
    closeFd(errFd);
    closeFd(pidFd);
    // An exit with status 3 gives exitCode 3 and signal 0; a death by SIGKILL gives signal 9 and
    // leaves exitCode at -1.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

void run(ProcessSpec spec, std::function<void(ProcessResult)> done, RunLoop& loop) {
    // The waiting thread holds only the loop's poster: a loop destroyed before the child ends is
    // never touched, and the result is dropped.
    std::thread([spec = std::move(spec), done = std::move(done), poster = loop.poster()]() mutable {
        ProcessResult result = runSync(spec);
        poster.post([done = std::move(done), result = std::move(result)]() mutable {
            if (done) done(std::move(result));
        });
    }).detach();
}

}  // namespace vorn::ChildProcess
