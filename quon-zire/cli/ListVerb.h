#pragma once
// `list [--orphans | --recoverable] [--json]`: the sessions of the sessions directory.
#include <string>
#include <vector>

#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/common/BootId.h"

namespace quon {

// A lost session whose holder was last seen longer ago than this is pruned by the recoverable listing.
inline constexpr double kRecoverableForSeconds = 14 * 24 * 3600;

// What one listing looks at.
struct ListContext {
    std::string dir;              // the sessions directory
    CurrentBoot boot;             // the running boot
    double now = 0;               // wall clock, seconds since the Unix epoch
};

// The listing for the words after `list`. The recoverable listing removes the record and socket of
// sessions lost more than 14 days ago.
VerbOutcome run_list(const std::vector<std::string>& args, const ListContext& context);

// The `list` verb with the real sessions directory, boot id and clock; ends the process.
[[noreturn]] void verb_list(const std::vector<std::string>& args);

}  // namespace quon
