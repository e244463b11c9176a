#pragma once
// The control socket's operations on the agent tile's tabs, as decisions: which tab a word names
// (three rules, one per family of verbs), the value a lane answer sends, and the replies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/transcripts/AgentStream.h"

namespace vorn::TabCommands {

struct Named {
    std::string name;
    int64_t pid = 0;
    bool hasLane = false;
};

// `term end` / `term restart`: the first tab whose name equals the word in upper case, else whose
// pid in decimal equals it (both tested per tab).
std::optional<size_t> endTarget(const std::vector<Named>& tabs, const std::string& word);
// `term lane`: the first tab with a lane named the word in upper case, or that followed by "·S".
std::optional<size_t> laneTarget(const std::vector<Named>& tabs, const std::string& word);
// `term drill`: the first tab whose name equals the word ignoring case.
std::optional<size_t> drillTarget(const std::vector<Named>& tabs, const std::string& word);

// The answer a lane answer op sends: entry n (1-based) of the list for a decimal n in range, else the
// value itself.
std::string laneAnswer(const std::vector<std::string>& list, const std::string& value);
// Exactly an optional sign and ASCII digits.
std::optional<long long> decimal(const std::string& value);

// The success fields of `term lane`.
nlohmann::json laneFields(const std::string& tab, const std::string& state, int64_t lastSeq,
                          const std::optional<AgentStream::Item>& pending, const std::optional<std::string>& refused);

inline constexpr const char* kLaneOps = "op: say | answer | model | mode";

// `term end` success text.
std::string endReply(const std::string& name);
// `term restart` text: not exited, or restarting with its suffix.
std::string notExitedReply(const std::string& name, const std::string& state);
std::string restartReply(const std::string& name, bool lane, bool fresh, const std::optional<std::string>& sessionId);

}  // namespace vorn::TabCommands
