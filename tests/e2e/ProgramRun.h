#pragma once
// Running the quon-hold program as a short command: standard input from /dev/null, standard output
// and standard error captured, one environment variable set.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace vorn::test {

struct ProgramResult {
    std::string out;
    std::string err;
    int code = -1;
};

// A started program; `finish` collects its output and waits for it.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extra_env) {
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text(extra_env);
        for (char** e = environ; *e; ++e) env_text.emplace_back(*e);  // first of a name wins
        std::vector<char*> env;
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // Its own process group, so that a hung program is ended with what it started.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        if (::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), env.data()) != 0) pid_ = -1;
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_fd_ = out[0];
        err_fd_ = err[0];
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram() {
        if (pid_ > 0) finish();
    }

    // A program still running after `seconds` (scaled) is taken as hung, and killed with its process
    // group. A quiet stretch alone is no hang: a script that starts programs may be silent for long
    // on a busy machine.
    ProgramResult finish(double seconds = 120) {
        ProgramResult result;
        pollfd entries[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        std::string* texts[2] = {&result.out, &result.err};
        int open = 2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * timeScale());
        while (open > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const int ready = ::poll(entries, 2, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            for (int i = 0; i < 2; ++i) {
                if (entries[i].fd < 0 || entries[i].revents == 0) continue;
                char chunk[4096];
                ssize_t n = ::read(entries[i].fd, chunk, sizeof chunk);
                if (n > 0) {
                    texts[i]->append(chunk, static_cast<std::size_t>(n));
                } else {
                    ::close(entries[i].fd);
                    entries[i].fd = -1;
                    --open;
                }
            }
        }
        for (auto& entry : entries)
            if (entry.fd >= 0) ::close(entry.fd);
        if (open > 0 && pid_ > 0) ::kill(-pid_, SIGKILL);  // hung: ended, so that the wait below ends
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
            result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return result;
    }

private:
    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
};

inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& extra_env) {
    return RunningProgram(program, args, extra_env).finish();
}

// The `vorn` command-line helper the build makes beside the application, and one run of it.
inline const std::string kVornHelper = std::string(VORN_BIN_DIR) + "/../Helpers/vorn";
inline ProgramResult runVornHelper(const std::vector<std::string>& args) { return run_program(kVornHelper, args, {}); }

}  // namespace vorn::test
