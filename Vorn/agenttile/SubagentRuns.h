#pragma once
// The subagent runs of agent sessions, read through one cache shared by every tile and tab: a run is
// parsed once and served again while its transcript's size, time and meta stay the same. Passes run
// on background queues at once; the cache is touched only under its lock, never while reading files.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/transcripts/Subagents.h"

namespace vorn::SubagentRuns {

using Runs = std::map<std::string, Subagents::Run>;

// The runs of the subagents beside a session transcript, by id. With `cachedOnly` nothing is read:
// none as soon as one subagent is not fresh in the cache. A full pass reads what changed and forgets
// the session's subagents whose files are gone. A subagent without a meta file is described by the
// call in its session's transcript that started it: found in `sessionTail` (the end the caller has
// read already), else by one search of the whole transcript in a full pass; else by the defaults.
// What a call told is kept, so a subagent keeps its description when its call leaves the tail.
std::optional<Runs> read(const std::string& transcript, bool cachedOnly, std::string_view sessionTail = {});

// The summed sizes of the subagent transcripts of a session (0 without any): a growing subagent
// changes the session's signature.
std::uint64_t signature(const std::string& transcript);

// How many subagent transcripts were parsed and how many whole session transcripts searched since
// the start (tests), and a fresh cache.
std::size_t parses();
std::size_t sessionSearches();
void resetForTesting();

}  // namespace vorn::SubagentRuns
