#pragma once
// The `term` verb: `run` matches the sub-verb and hands its words to one of its groups, each in its own
// file (the prompting group is the agent side's, Vorn/agents/AgentPrompts.h). Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Vorn/base/CommandResult.h"

namespace vorn {

class AgentDesk;
class DeskAgents;

namespace TermCommand {

using Words = std::vector<std::string>;

// The whole verb, its sub-verb first (none: list).
CommandResult run(DeskAgents& side, const Words& words);

// Holder sessions: new, structured, list, attach, kill, link-holder, screen, ghost, keys.
CommandResult holder(DeskAgents& side, std::string_view sub, const Words& words);
// The agent tile, its files drawer and review notes, the bridge board: multi, files, review, bridge.
CommandResult boards(AgentDesk& agents, std::string_view sub, const Words& words);
// Agent tabs: link, commands, links, find, drill, end, restart, lane.
CommandResult tabs(AgentDesk& agents, std::string_view sub, const Words& words);
// Moving and resuming sessions: move, resume.
CommandResult moves(DeskAgents& side, std::string_view sub, const Words& words);

// A code-2 refusal (a usage line or the accepted values) and a code-1 one (the work failed).
inline CommandResult usage(std::string_view text) { return CommandResult::refusal(ReplyCode::usage, text); }
inline CommandResult failed(std::string_view text) { return CommandResult::refusal(ReplyCode::failed, text); }

// The sessions folder's records are read only as regular files of at most this size.
inline constexpr uint64_t kRecordCap = 1u << 20;

// `term list`: every record of the sessions folder that is a JSON object, with `attached` (whether
// a tile is open for its id) and, for an integer `pid`, `rss_mb` of the process tree; the process
// table is read once per call.
nlohmann::json listRecords(const std::function<bool(const std::string& id)>& attached);

}  // namespace TermCommand
}  // namespace vorn
