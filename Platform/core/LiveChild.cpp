/*
 * Spawns a program with pipes on its three standard streams and splits the parent's ends between
 * two owners. The object keeps the input and output ends for the caller, while a detached thread
 * drains standard error, reaps the child and then calls the exit handler. The two share only the
 * reaped flag, which terminate() consults before it signals.
 */
#include "Platform/core/LiveChild.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/core/ChildProcess.h"

namespace vorn {

Result<std::shared_ptr<LiveChild>, std::string> LiveChild::start(const std::vector<std::string>& argv,
                                                               const std::map<std::string, std::string>& extra,
                                                               Exited exited) {
    if (argv.empty()) return tl::unexpected(std::string("no program given"));
    int in[2], out[2], err[2];
    // Close-on-exec keeps these ends out of spawned programs; a stray copy of the write end would
    // keep the child from seeing end of input. The dup2 copies made below do not carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0) return tl::unexpected(std::string(std::strerror(errno)));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]);
        return tl::unexpected(std::string(std::strerror(errno)));
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        return tl::unexpected(std::string(std::strerror(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    ChildProcess::initChildAttributes(attr, POSIX_SPAWN_SETPGROUP);

    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        // Splits at the first '=', so A=b=c gives A the value b=c. The map leaves one entry per
        // name, and extra then overrides what was inherited.
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> envStrings, args = argv;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    // These pointers reach into args and envStrings, so neither may change before the spawn.
    std::vector<char*> argvC, envC;
    for (auto& a : args) argvC.push_back(a.data());
    argvC.push_back(nullptr);
    for (auto& e : envStrings) envC.push_back(e.data());
    envC.push_back(nullptr);

    pid_t pid = -1;
    // A bare name is looked up in PATH.
    int rc = argv[0].find('/') == std::string::npos
                 ? ::posix_spawnp(&pid, argvC[0], &actions, &attr, argvC.data(), envC.data())
                 : ::posix_spawn(&pid, argvC[0], &actions, &attr, argvC.data(), envC.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    // The spawn calls return the error number instead of setting errno.
    if (rc != 0) {
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        return tl::unexpected(std::string(std::strerror(rc)));
    }
    auto child = std::shared_ptr<LiveChild>(new LiveChild());
    child->pid_ = pid;
    child->in_ = in[1];
    child->out_ = out[0];
    // The waiter owns the error pipe; it needs nothing of the child object, so the child may go first.
    std::thread([pid, errFd = err[0], reaped = child->reaped_, exited = std::move(exited)] {
        std::string text;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(errFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // Past the limit the pipe is still drained, so the child does not block on a full one.
            // The size is tested before appending, so text may end up to 4095 bytes over 1 MiB.
            if (text.size() < (1u << 20)) text.append(buffer, static_cast<size_t>(n));
        }
        ::close(errFd);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped->store(true);
        // Exit status 3 gives 3; death by SIGTERM (15) gives 143.
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (exited) exited(code, std::move(text));
    }).detach();
    return child;
}

LiveChild::~LiveChild() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
}

bool LiveChild::write(std::string_view bytes) {
    if (in_ < 0) return false;
    // A pipe whose reader is gone raises SIGPIPE: hold it blocked on this thread for the write and
    // take a pending one away before unblocking, so the write just fails.
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool ok = true;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(in_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (!ok) {
        // With a zero timeout, a failure that raised no SIGPIPE does not wait here.
        timespec zero{0, 0};
        while (::sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

void LiveChild::closeInput() {
    if (in_ >= 0) ::close(in_);
    // Makes later writes fail and keeps the destructor from closing a number that may since belong
    // to another file.
    in_ = -1;
}

void LiveChild::terminate() {
    // Negating the id addresses the group. An id of 1 would become -1, which means every process
    // the caller may signal.
    if (pid_ > 1 && !reaped_->load()) ::kill(-pid_, SIGTERM);
}

}  // namespace vorn
