/*
 * Runs a child process from a detached thread of its own and reports back by posting jobs to the
 * caller's run loop. start() sets up the pipes, spawns the child and hands the parent's pipe ends
 * to a Worker, whose run() polls them until the child is reaped and its output is closed. The
 * handle's methods only change flags and queued input in Shared under its mutex, then poke an
 * eventfd so the worker looks again. Output pieces are posted as they are read, and the end is
 * posted last.
 */
#include "Platform/core/RunningProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/core/ChildProcess.h"

namespace vorn {

// Held jointly by the handle, the worker and the posted end job; the last holder closes the
// eventfd, so a poke after the worker has finished still has a valid descriptor. The mutex guards
// the input fields and terminateAsked.
struct RunningProcess::Shared {
    std::mutex mutex;
    std::string pendingInput;
    bool inputClosed = false;
    bool inputBroken = false;
    bool terminateAsked = false;
    std::atomic<bool> ended{false};
    pid_t pid = -1;
    int wake = -1;  // eventfd: the worker looks at the flags above

    // Called after the flags are set. Several pokes add up in the eventfd's counter and a single
    // read clears them, so the worker must look at all the flags on each wake.
    void poke() const {
        uint64_t one = 1;
        if (wake >= 0) (void)!::write(wake, &one, sizeof one);
    }
    ~Shared() {
        if (wake >= 0) ::close(wake);
    }
};

namespace {

double monotonicNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The -1 left behind is what run() tests to see that a descriptor is closed, and it makes a second
// call harmless.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Belongs to the worker thread once run() starts; what other threads need goes through Shared. The
// thread's lambda holds the shared_ptr that keeps it alive.
struct Worker {
    RunningProcessSpec spec;
    std::shared_ptr<RunningProcess::Shared> shared;
    RunLoop::Poster poster;
    // Shared with the posted jobs, so the callback outlives the worker while output is still
    // waiting on the loop.
    std::shared_ptr<RunningProcess::OnOutput> onOutput;
    RunningProcess::OnEnd onEnd;
    int outFd = -1;
    int inFd = -1;
    int pidFd = -1;

    RunningProcessEnd end;
    std::string partial;  // lines: the unterminated tail
    size_t total = 0;
    // Monotonic time of the terminate signal; 0 means none was sent. The grace before the kill is
    // counted from here.
    double termAt = 0;
    bool killSent = false;

    // The deadline, the cap and terminate() can each ask for this; only the first call signals, so
    // later ones do not restart the grace. The negative pid addresses the whole process group.
    void endGroup() {
        if (termAt > 0) return;
        termAt = monotonicNow();
        ::kill(-shared->pid, SIGTERM);
    }

    // Posts one job for the whole batch, which then calls back once per piece, in order.
    void deliver(std::vector<std::string> pieces) {
        if (pieces.empty() || !onOutput || !*onOutput) return;
        poster.post([out = onOutput, pieces = std::move(pieces)]() mutable {
            for (auto& p : pieces) (*out)(std::move(p));
        });
    }

    // Takes what the output pipe holds now; closes it at its end.
    void readOutput() {
        char buf[65536];
        std::vector<std::string> pieces;
        // The pipe is non-blocking, so this drains it until EAGAIN; a read of 0 (all writers gone)
        // or another error closes it.
        for (;;) {
            ssize_t n = ::read(outFd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                closeFd(outFd);
                break;
            }
            total += static_cast<size_t>(n);
            const bool overTotal = spec.outputCap > 0 && total > spec.outputCap;
            switch (spec.output) {
            case RunningProcessSpec::Output::whole:
                // With a cap of 100000, reads of 65536 and 65536 bytes total 131072: the second is
                // not appended, and the check below clears the first as well.
                if (!overTotal) end.output.append(buf, static_cast<size_t>(n));
                break;
            case RunningProcessSpec::Output::chunks:
                if (!overTotal) pieces.emplace_back(buf, static_cast<size_t>(n));
                break;
            case RunningProcessSpec::Output::lines: {
                partial.append(buf, static_cast<size_t>(n));
                size_t start = 0;
                // For "ab\ncd" this emits "ab" and moves start to 3; the erase below leaves "cd"
                // to be joined by the next read.
                for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1)
                    pieces.push_back(partial.substr(start, nl - start));
                partial.erase(0, start);
                break;
            }
            }
            // In lines mode only the tail left after cutting off complete lines is measured, so
            // the output as a whole may grow past the cap.
            const bool over = spec.output == RunningProcessSpec::Output::lines
                                  ? spec.outputCap > 0 && partial.size() > spec.outputCap
                                  : overTotal;
            if (over) {
                // Failing beats handing on a cut answer: the run ends and says why.
                end.overCap = true;
                end.output.clear();
                partial.clear();
                // Closing the output here lets run() finish as soon as the child is reaped,
                // without waiting for the pipe's end.
                closeFd(outFd);
                endGroup();
                break;
            }
        }
        deliver(std::move(pieces));
    }

    // Copies a chunk under the lock but writes without it, so callers of write() are not held up
    // by the system call. They only append at the back, so erasing the first n bytes afterwards
    // still removes what was sent; a partial write leaves the rest for the next turn.
    void writeInput() {
        std::string chunk;
        {
            std::lock_guard lock(shared->mutex);
            chunk = shared->pendingInput.substr(0, 65536);
        }
        ssize_t n = ::write(inFd, chunk.data(), chunk.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        std::lock_guard lock(shared->mutex);
        if (n < 0) {
            // The child stopped reading: what it did not take is dropped, its output still counts.
            shared->inputBroken = true;
            shared->pendingInput.clear();
            closeFd(inFd);
            return;
        }
        shared->pendingInput.erase(0, static_cast<size_t>(n));
    }

    // Each turn closes finished input, works out the nearest time limit, polls, serves the ready
    // descriptors, tries to reap the child and then applies the deadline and the grace.
    void run() {
        // A write to a child that stopped reading fails with EPIPE instead of raising the signal.
        sigset_t pipeSet;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSet, nullptr);
        const double deadline = spec.timeoutSeconds > 0 ? monotonicNow() + spec.timeoutSeconds : 0;
        bool exited = false;
        int status = 0;
        // Both conditions are needed: an exited child can leave unread bytes or a grandchild
        // holding the pipe, and a child can close its output and run on.
        while (!exited || outFd >= 0) {
            if (inFd >= 0) {
                std::lock_guard lock(shared->mutex);
                // Closing only once the queue is empty lets the child read everything queued
                // before it sees the end of its input.
                if (shared->pendingInput.empty() && shared->inputClosed) closeFd(inFd);
            }
            bool wantWrite = false;
            if (inFd >= 0) {
                std::lock_guard lock(shared->mutex);
                // Polled for writing only with bytes queued; an empty pipe is always writable and
                // would make the loop spin.
                wantWrite = !shared->pendingInput.empty();
            }
            std::vector<pollfd> fds;
            fds.push_back({shared->wake, POLLIN, 0});
            if (outFd >= 0) fds.push_back({outFd, POLLIN, 0});
            if (wantWrite) fds.push_back({inFd, POLLOUT, 0});
            if (!exited && pidFd >= 0) fds.push_back({pidFd, POLLIN, 0});
            // Without a pidfd nothing wakes the poll when the child exits, so waitpid is retried
            // about every 50 ms.
            double wait = (!exited && pidFd < 0) ? 0.05 : -1;
            const double now = monotonicNow();
            // Keeps the nearest limit, with negative meaning none yet: -1 and 3 s left give 3,
            // while 0.05 and 3 stay 0.05.
            auto within = [&wait](double left) { wait = wait < 0 ? std::max(0.0, left) : std::min(wait, std::max(0.0, left)); };
            if (deadline > 0 && !end.timedOut) within(deadline - now);
            if (termAt > 0 && !killSent) within(termAt + spec.killGraceSeconds - now);
            // The extra millisecond makes up for truncation: 0.0004 s left becomes 1 ms instead of
            // 0, which would poll in a busy loop until the limit.
            int timeoutMs = wait < 0 ? -1 : static_cast<int>(wait * 1000) + 1;
            int n = ::poll(fds.data(), fds.size(), timeoutMs);
            if (n < 0 && errno != EINTR) break;
            for (const auto& p : fds) {
                if (!p.revents) continue;
                if (p.fd == shared->wake) {
                    uint64_t count;
                    (void)!::read(shared->wake, &count, sizeof count);
                    std::lock_guard lock(shared->mutex);
                    if (shared->terminateAsked) endGroup();
                } else if (p.fd == outFd) {
                    readOutput();
                } else if (p.fd == inFd) {
                    writeInput();
                }
            }
            // Once reaped, the pid must not be waited for again; `exited` guards this call and the
            // one after the loop.
            if (!exited && ::waitpid(shared->pid, &status, WNOHANG) == shared->pid) exited = true;
            // Read again because the poll may have slept past a limit.
            const double later = monotonicNow();
            if (deadline > 0 && !end.timedOut && later >= deadline) {
                end.timedOut = true;
                endGroup();
            }
            if (termAt > 0 && !killSent && later >= termAt + spec.killGraceSeconds) {
                killSent = true;
                ::kill(-shared->pid, SIGKILL);
            }
        }
        if (!exited) ::waitpid(shared->pid, &status, 0);
        closeFd(outFd);
        closeFd(inFd);
        closeFd(pidFd);
        {
            // From here write() returns false, as nobody would take the bytes.
            std::lock_guard lock(shared->mutex);
            shared->inputClosed = true;
        }
        if (spec.output == RunningProcessSpec::Output::lines && !partial.empty() && !end.overCap)
            deliver({std::move(partial)});
        end.launched = true;
        // An exit with code 3 gives status 3; death by SIGTERM gives 15 with `signalled` set.
        if (WIFEXITED(status)) {
            end.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            end.status = WTERMSIG(status);
            end.signalled = true;
        }
        finish();
    }

    // Moves onEnd and end out, so it may run only once per worker. `ended` is set on the loop just
    // before the callback, so running() is already false inside onEnd.
    void finish() {
        poster.post([shared = shared, onEnd = std::move(onEnd), end = std::move(end)]() mutable {
            shared->ended = true;
            if (onEnd) onEnd(std::move(end));
        });
    }
};

}  // namespace

std::shared_ptr<RunningProcess> RunningProcess::start(RunningProcessSpec spec, OnOutput onOutput, OnEnd onEnd,
                                                      RunLoop& loop) {
    auto handle = std::shared_ptr<RunningProcess>(new RunningProcess());
    handle->shared_ = std::make_shared<Shared>();
    auto shared = handle->shared_;
    auto worker = std::make_shared<Worker>();
    worker->shared = shared;
    worker->poster = loop.poster();
    worker->onOutput = std::make_shared<OnOutput>(std::move(onOutput));
    worker->onEnd = std::move(onEnd);
    // A failed start is also reported through a posted job, and the caller still gets a handle;
    // its pid stays -1, which makes terminate() do nothing.
    auto refuse = [&](std::string why) {
        worker->end.error = std::move(why);
        {
            std::lock_guard lock(shared->mutex);
            shared->inputClosed = true;
        }
        worker->finish();
        return handle;
    };
    if (spec.argv.empty() || spec.argv[0].empty()) return refuse("no program given");
    shared->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared->wake < 0) return refuse(std::string("cannot make an event descriptor: ") + std::strerror(errno));

    int outPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
    // Close-on-exec keeps these ends out of other children, where a stray write end would hold the
    // output open. The dup2 actions give this child copies without the flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return refuse(std::string("cannot create pipes: ") + std::strerror(errno));
    const bool inputPipe = spec.input != RunningProcessSpec::Input::null;
    if (inputPipe && ::pipe2(inPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]), ::close(outPipe[1]);
        return refuse(std::string("cannot create pipes: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputPipe) posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    ChildProcess::initChildAttributes(attr, POSIX_SPAWN_SETPGROUP);
    // argvC points into these strings, so they must stay unchanged until the spawn returns.
    std::vector<std::string> args = spec.argv;
    std::vector<char*> argvC;
    for (auto& a : args) argvC.push_back(a.data());
    argvC.push_back(nullptr);
    pid_t pid = -1;
    int rc = args[0].find('/') == std::string::npos
                 ? ::posix_spawnp(&pid, argvC[0], &actions, &attr, argvC.data(), environ)
                 : ::posix_spawn(&pid, argvC[0], &actions, &attr, argvC.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(outPipe[1]);
    // The parent must drop the child's ends: its own copy of the output's write end would keep
    // reads from ever reaching the end, and its copy of the input's read end would hide that the
    // child stopped reading.
    if (inputPipe) ::close(inPipe[0]);
    // The spawn calls return the error number rather than setting errno.
    if (rc != 0) {
        ::close(outPipe[0]);
        if (inputPipe) ::close(inPipe[1]);
        return refuse("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    shared->pid = pid;
    worker->outFd = outPipe[0];
    worker->inFd = inputPipe ? inPipe[1] : -1;
    ::fcntl(worker->outFd, F_SETFL, ::fcntl(worker->outFd, F_GETFL) | O_NONBLOCK);
    // Non-blocking, so a full input pipe cannot stall the worker past its deadline; the child's
    // ends stay blocking.
    if (worker->inFd >= 0) ::fcntl(worker->inFd, F_SETFL, ::fcntl(worker->inFd, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    // On failure this is -1, and run() falls back to timed checks.
    worker->pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
    {
        std::lock_guard lock(shared->mutex);
        if (spec.input == RunningProcessSpec::Input::bytes) {
            shared->pendingInput = std::move(spec.inputBytes);
            // Marked closed with the bytes still queued: the worker writes them all, then closes
            // the pipe.
            shared->inputClosed = true;
        } else if (spec.input == RunningProcessSpec::Input::null) {
            shared->inputClosed = true;
        }
    }
    worker->spec = std::move(spec);
    std::thread([worker] { worker->run(); }).detach();
    return handle;
}

RunningProcess::~RunningProcess() = default;

pid_t RunningProcess::pid() const { return shared_->pid; }

// True means queued, not that the child has read it.
bool RunningProcess::write(std::string_view bytes) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->inputClosed || shared_->inputBroken) return false;
        shared_->pendingInput.append(bytes);
    }
    shared_->poke();
    return true;
}

void RunningProcess::closeInput() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->inputClosed = true;
    }
    shared_->poke();
}

// Only leaves a request; the worker sends the signals, which keeps the grace timing on one thread.
void RunningProcess::terminate() {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->pid <= 0) return;
        shared_->terminateAsked = true;
    }
    shared_->poke();
}

bool RunningProcess::running() const { return !shared_->ended; }

}  // namespace vorn
