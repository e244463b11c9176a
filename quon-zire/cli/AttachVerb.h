#pragma once
// `attach <id> [--read-only]`: this terminal becomes a viewer of a terminal session.
#include <optional>
#include <string>
#include <vector>

namespace quon {

struct AttachArguments {
    std::optional<std::string> id;  // the first word that is shorter than 2 bytes or not "--…"
    bool read_only = false;         // any word "--read-only"
};

// Other words beginning with "--" are passed over.
AttachArguments parse_attach_arguments(const std::vector<std::string>& args);

// Attaches standard input and output (both must be terminals) to the session until it ends, the user
// detaches with Ctrl-\ or standard input closes; the terminal's modes are restored on every way out.
// Ends the process.
[[noreturn]] void verb_attach(const std::vector<std::string>& args);

}  // namespace quon
