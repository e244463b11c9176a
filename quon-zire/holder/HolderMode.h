#pragma once
// Holder mode: the program becomes the holder of one session and never returns.
#include <string>
#include <vector>

namespace quon {

// Runs holder mode with the arguments after the program name. Ends the process: through `die` for a
// fatal start-up error, otherwise when the session shuts down.
[[noreturn]] void run_holder_mode(std::vector<std::string> args);

}  // namespace quon
