#pragma once
// `list [--orphans | --recoverable] [--json]`: the sessions of the sessions directory.
#include <string>
#include <vector>

#include "quon-zire/cli/RecoverableListing.h"
#include "quon-zire/cli/VerbOutcome.h"

namespace quon {

// The listing for the words after `list`. The recoverable listing removes the record and socket of
// sessions lost more than 14 days ago.
VerbOutcome run_list(const std::vector<std::string>& args, const ListContext& context);

// The `list` verb with the real sessions directory, boot id and clock; ends the process.
[[noreturn]] void verb_list(const std::vector<std::string>& args);

}  // namespace quon
