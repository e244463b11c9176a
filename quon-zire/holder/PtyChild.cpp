/*
 * Builds the argument list that runs a command through a login shell, and forks a child to execute
 * such a list on a new pseudo-terminal.
 */
#include "quon-zire/holder/PtyChild.h"

#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quon {

std::vector<std::string> terminal_exec_args(const std::string& shell, const std::vector<std::string>& command) {
    // After -c and its script, "sh" becomes $0 and the command's words become "$@". The shell does
    // not split them again, so "a b" stays one argument, and exec puts the program in the shell's
    // place.
    std::vector<std::string> args = {shell, "-l", "-c", "exec \"$@\"", "sh"};
    for (const auto& word : command) args.push_back(word.find('\0') == std::string::npos ? word : std::string());
    return args;
}

Result<PtyChild, std::string> spawn_pty_child(const std::vector<std::string>& args, int cols, int rows) {
    if (args.empty()) return unexpected(std::string("empty command"));
    // Everything the child needs is prepared before the fork: after it, the child only calls
    // async-signal-safe functions.
    std::vector<char*> argv;
    // These pointers borrow from args, which must stay unchanged until the child has called execv.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    struct winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    sigset_t empty;
    ::sigemptyset(&empty);
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return unexpected(std::string(std::strerror(errno)));
    if (pid == 0) {
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &empty, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // A failed execv also gets here, since it shows only as the child's exit code 127. The caller
    // now holds the master descriptor and has a child to reap.
    return PtyChild{pid, master};
}

}  // namespace quon
