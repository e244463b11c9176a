#pragma once
// The command line of holder mode.
#include <optional>
#include <string>
#include <vector>

#include "quon-zera/Result.h"
#include "quon-zire/common/AgentKind.h"

namespace quon {

struct HolderOptions {
    std::string id;
    std::string crew = "CREW";
    bool allow_cli_answers = false;
    std::optional<AgentKind> agent;
    std::optional<std::string> cwd;
    std::optional<std::string> resume;
    std::optional<std::string> recovered_from;
    // Terminal: the command (empty: the login shell). Agent lane: the extra vendor arguments.
    std::vector<std::string> remainder;
};

// A fatal start-up error: the message for standard error and the exit code.
struct HolderFatal {
    std::string message;
    int code = 1;
};

// Reads the arguments after the program name. Options are taken wherever they stand (also after
// "--"); then the first "--" and everything before it that is still in the list are dropped, and
// what is left is the remainder.
Result<HolderOptions, HolderFatal> parse_holder_options(std::vector<std::string> args);

}  // namespace quon
