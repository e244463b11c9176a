#include "Platform/core/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace vorn::ChildProcess {

namespace {

double monotonicNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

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

std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

ProcessResult runSync(const ProcessSpec& spec) {
    ProcessResult result;
    if (spec.argv.empty() || spec.argv[0].empty()) {
        result.error = "no program given";
        return result;
    }
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.error = std::string("cannot create pipes: ") + std::strerror(errno);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            if (fd >= 0) ::close(fd);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (!spec.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, spec.workingDirectory.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // The child starts with no blocked signals and default dispositions, whatever this process set,
    // and in its own process group so that a time-out can end everything it started.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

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
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        result.error = "cannot start " + spec.argv[0] + ": " + std::strerror(rc);
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    result.launched = true;

    int inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];
    for (int fd : {inFd, outFd, errFd}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t inOff = 0;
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
        int timeoutMs = pidFd >= 0 ? -1 : 20;
        if (deadline > 0) {
            double left = deadline - monotonicNow();
            if (left <= 0) {
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                result.timedOut = true;
                ::waitpid(pid, &status, 0);
                exited = true;
                continue;
            }
            int ms = static_cast<int>(left * 1000) + 1;
            timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
        }
        int n = ::poll(fds.data(), fds.size(), timeoutMs);
        if (n < 0 && errno != EINTR) break;
        for (auto& p : fds) {
            if (!p.revents) continue;
            if (p.fd == inFd) {
                ssize_t w = ::write(inFd, spec.standardInput.data() + inOff, spec.standardInput.size() - inOff);
                if (w > 0) inOff += static_cast<size_t>(w);
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || inOff >= spec.standardInput.size()) closeFd(inFd);
            } else if (p.fd == outFd) {
                drain(outFd, result.standardOutput);
            } else if (p.fd == errFd) {
                drain(errFd, result.standardError);
            }
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) exited = true;
    }
    if (!exited) ::waitpid(pid, &status, 0);
    closeFd(inFd);
    closeFd(outFd);
    closeFd(errFd);
    closeFd(pidFd);
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

void run(ProcessSpec spec, std::function<void(ProcessResult)> done, RunLoop& loop) {
    RunLoop* target = &loop;
    std::thread([spec = std::move(spec), done = std::move(done), target]() mutable {
        ProcessResult result = runSync(spec);
        target->post([done = std::move(done), result = std::move(result)]() mutable {
            if (done) done(std::move(result));
        });
    }).detach();
}

}  // namespace vorn::ChildProcess
