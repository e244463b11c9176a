/*
 * Starts a program that is left to run by itself, with its standard streams detached from this
 * process. The argument and environment texts are turned into null-terminated pointer arrays, the
 * spawn uses the same signal and group attributes as captured children, and a detached thread then
 * waits for the end.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "Platform/core/ChildProcess.h"

namespace vorn::ChildProcess {

Result<pid_t, std::string> launchDetached(const std::vector<std::string>& argv,
                                          const std::map<std::string, std::string>& environment,
                                          const std::string& standardErrorPath) {
    if (argv.empty() || argv[0].empty()) return tl::unexpected(std::string("no program"));
    std::vector<std::string> envText;
    for (const auto& [k, v] : environment) envText.push_back(k + "=" + v);
    std::vector<char*> args, env;
    // The cast only satisfies the spawn signature, which does not modify the strings; argv
    // outlives the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (standardErrorPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, standardErrorPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    initChildAttributes(attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    // A bare name is looked up in this process's PATH, not in the one inside `environment`.
    int rc = argv[0].find('/') != std::string::npos
                 ? posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), env.data())
                 : posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), env.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number instead of setting errno.
    if (rc != 0) return tl::unexpected(std::string(std::strerror(rc)));
    // Without this wait the ended child would remain a zombie for as long as this process lives.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

}  // namespace vorn::ChildProcess
