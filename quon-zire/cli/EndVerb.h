#pragma once
// `end <id>`: stops a session through its holder, or clears the files of a holder that is gone.
#include <string>
#include <vector>

#include "quon-zire/cli/VerbOutcome.h"

namespace quon {

// Ends session `args[0]` in the sessions directory; further words are ignored. Sends a live
// quon-hold holder the kill op and waits up to 2 s for it to close its socket and 2 s more for its
// process to go. Refuses a live holder of another kind (its socket belongs to the application's
// viewer), and removes the record and socket of a holder that no longer runs.
VerbOutcome run_end(const std::vector<std::string>& args);

[[noreturn]] void verb_end(const std::vector<std::string>& args);

}  // namespace quon
