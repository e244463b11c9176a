#pragma once
// The terminal program of a session, on a pseudo-terminal.
#include <string>
#include <vector>

#include "quon-zera/Result.h"

namespace quon {

// The exec list of a terminal command: shell, "-l", "-c", `exec "$@"`, "sh", then the command's words.
// An argument holding a NUL byte becomes the empty text.
std::vector<std::string> terminal_exec_args(const std::string& shell, const std::vector<std::string>& command);

struct PtyChild {
    int pid = 0;
    int master = -1;
};

// Starts `args` (the first is the program path) on a new pseudo-terminal of the given size. The child
// gets default SIGHUP and SIGPIPE handling and an empty signal mask whatever the holder set, so that
// a hang-up ends it as it would in any terminal. A refusal carries the system's error text.
Result<PtyChild, std::string> spawn_pty_child(const std::vector<std::string>& args, int cols, int rows);

}  // namespace quon
