#pragma once
// The subagents of an agent session as its files tell them: the folder beside the session transcript,
// the subagent ids found in it, and a subagent's meta when the agent tool wrote no meta file (its
// current releases write only "agent-<id>.jsonl"): then the session transcript's Task or Agent call
// that started the subagent describes it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/transcripts/Subagents.h"

namespace vorn::SubagentFiles {

// The subagents folder of a session transcript: the path without ".jsonl", then "/subagents"; none
// when the path does not end with ".jsonl".
std::optional<std::string> folder(std::string_view transcript);

// A subagent id as the tile accepts it: 1 to 128 characters of letters, digits, "_" and "-".
bool plainId(std::string_view id);

// The subagent ids of a folder's entry names: every "agent-<id>.jsonl" and "agent-<id>.meta.json"
// with a plain id, each once, in byte order. "agent-acompact-…" files are compaction runs, not
// subagents.
std::vector<std::string> ids(const std::vector<std::string>& names);

// The meta of subagent `id` from its session's transcript lines: the Task or Agent tool call whose
// result row carries "toolUseResult.agentId" = id, or whose "agent_progress" rows carry
// "data.agentId" = id with "parentToolUseID". Type from the call's "subagent_type", description and
// model from its input, the call's id as the tool-use id; none when no call names the id.
std::optional<Subagents::Meta> metaFromSession(std::string_view id, std::string_view sessionJsonl);

// The description of a teammate of an agent team, from the first row of its own transcript: the
// prompt that row carries opens with <teammate-message teammate_id="…" summary="…">, and the summary
// (its first line) describes the teammate. A teammate started by a task assignment has no summary:
// its body is the assignment's JSON object (type "task_assignment"), whose subject (its first line)
// describes it. None for a row that is neither; the spawning call's result names no agent id, so the
// session's calls cannot tell a teammate.
std::optional<std::string> teammateSummary(std::string_view firstRow);

// Keeps, out of a session transcript fed in pieces of any size, the lines that can tell where these
// subagents came from: those naming one of the ids and those holding a Task or Agent tool call. A
// long session is searched this way without ever being held whole; `metaFromSession` reads the kept
// lines as it reads the whole transcript.
class CallLines {
public:
    explicit CallLines(std::vector<std::string> ids) : ids_(std::move(ids)) {}
    void feed(std::string_view bytes);
    // The kept lines, the last one also without its line feed.
    std::string finish();

private:
    bool keeps(std::string_view line) const;
    std::vector<std::string> ids_;
    std::string partial_;
    std::string kept_;
};

}  // namespace vorn::SubagentFiles
