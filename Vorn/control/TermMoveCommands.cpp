// `term move` (agents from Terminal or iTerm2 into the agent tile, at once or when idle) and `term
// resume` (sessions the ledger knows as lost).
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/control/TermCommand.h"
#include "Vorn/base/Log.h"
#include "VornCore/control/TermWords.h"

namespace vorn {

namespace {

using json = nlohmann::json;
using namespace TermWords;

// Every interval while the agent is busy: moves it once it is idle, gives up after 30 minutes or when it
// cannot move; ends the watch when the agent is gone.
void watchIdle(DeskAgents& side, int64_t pid, const std::string& label, int count) {
    // The helpers take `side` by reference, so it must outlive the call; the timer callbacks
    // ensure this by locking their weak pointer first.
    TermSessions& sessions = *side.holders;
    AgentDesk& agents = sessions.agentSide();
    // The board is read anew on each check and searched by pid, since the agent may have changed
    // state or gone since the last one.
    auto board = agents.bridgeAgents();
    auto it = std::find_if(board.begin(), board.end(), [&](const BridgeAgent& a) { return a.record.pid == pid; });
    // An empty blocker means either that nothing stands in the way or that the agent is missing,
    // so idleStep also gets the agent's presence as a separate argument.
    const std::optional<std::string> blocker = it == board.end() ? std::nullopt : agents.moveBlocker(*it);
    switch (idleStep(it != board.end(), blocker, count)) {
        case IdleStep::gone:
            // Each ending branch erases the pid before anything else, so a later `--when-idle`
            // request for this agent can start a new watch. Only `again` leaves it in the set.
            sessions.moveWatches.erase(pid);
            return;
        case IdleStep::move:
            sessions.moveWatches.erase(pid);
            Log::info("move: " + label + " is idle \u2014 moving");
            // The second argument asks for confirmation. It is false here because a watch starts
            // only for a request that carried `--yes`.
            agents.moveToVorn({*it}, false);
            return;
        case IdleStep::giveUp:
            sessions.moveWatches.erase(pid);
            // Reaching the last count means time ran out. An earlier stop is put down to the
            // blocker, which is dereferenced here, so idleStep may give up early only when it was
            // handed one.
            if (count >= kIdleLastCount) Log::warn("move: " + label + " never went idle in 30 min \u2014 not moved");
            else Log::warn("move: " + label + " can't move (" + *blocker + ") \u2014 not moved");
            return;
        case IdleStep::again:
            // Each check arms just the next one, with the count raised by one. The timer holds the
            // desk side weakly, so once that is gone the chain ends by itself.
            side.loop.after(kIdleInterval, [weak = side.weak_from_this(), pid, label, count] {
                if (auto m = weak.lock()) watchIdle(*m, pid, label, count + 1);
            });
            return;
    }
}

// Builds the candidate list, then either starts a watch or hands the list over at once. The reply
// reports the plan or the watch, not a finished move.
CommandResult move(DeskAgents& side, const Words& words) {
    AgentDesk& agents = side.holders->agentSide();
    auto board = agents.bridgeAgents();
    std::vector<BridgeAgent> candidates;
    // With `--idle` the whole board goes in and no name is needed; busy agents are not filtered
    // out here, and the plan shows what blocks them.
    if (hasFlag(words, "--idle")) {
        candidates = board;
    } else {
        auto name = target(words);
        if (!name) return CommandResult::refusal(ReplyCode::usage, "usage: vorn term move <name|pid>|--idle [--yes]");
        // moveCandidates returns positions in `board`, so the board must not change between the
        // lookup and this copy.
        for (size_t i : moveCandidates(board, *name)) candidates.push_back(board[i]);
        if (candidates.empty()) return CommandResult::refusal(ReplyCode::failed, "no agent " + *name);
    }
    const bool yes = hasFlag(words, "--yes");
    // Waiting needs exactly one candidate and `--yes`. With several candidates, or without
    // `--yes`, the request goes on to the ordinary plan below.
    if (hasFlag(words, "--when-idle") && candidates.size() == 1 && yes) {
        const BridgeAgent& agent = candidates.front();
        const std::string status = "will move when idle (up to 30 min)";
        // One watch per agent: a second request for it answers the same and starts nothing.
        if (side.holders->moveWatches.insert(agent.record.pid).second) {
            Log::info("move: " + agent.label() + " will move when idle");
            // The first check has count 0 and comes one interval from now, so even an agent that
            // is already idle is not moved at once.
            side.loop.after(kIdleInterval, [weak = side.weak_from_this(), pid = agent.record.pid, label = agent.label()] {
                if (auto m = weak.lock()) watchIdle(*m, pid, label, 0);
            });
        }
        return CommandResult::success({{"agent", agent.label()}, {"status", status}});
    }
    // The plan is made before moveToVorn runs, so its blockers describe the agents as they were
    // when the request came.
    json plan = json::array();
    for (const auto& a : candidates) plan.push_back(planRow(a, agents.moveBlocker(a)));
    agents.moveToVorn(candidates, !yes);
    return CommandResult::success({{"plan", plan}, {"status", yes ? "moving \u2014 see vorn.log" : "confirm in Vorn's dialog"}});
}

// Has two forms: `--all` or `--restart` resumes a whole list, otherwise one session is picked by
// id or name and must be unambiguous.
CommandResult resume(DeskAgents& side, const Words& words) {
    AgentDesk& agents = side.holders->agentSide();
    const bool all = hasFlag(words, "--all");
    if (all || hasFlag(words, "--restart")) {
        auto recovery = agents.recovery();
        // `--all` wins when both flags are given. `list` refers into the local `recovery`, which
        // has to stay alive until the reply is built.
        const auto& list = all ? recovery.all : recovery.restart;
        if (list.empty())
            return CommandResult::refusal(ReplyCode::failed,
                                          all ? "nothing recoverable (see vorn sessions)"
                                              : "nothing lost in a restart (vorn term resume --all for every recoverable session)");
        // Ids and names are gathered in the same pass: the ids drive the resume, the names only go
        // into the reply.
        std::vector<std::string> ids;
        json names = json::array();
        for (const auto& e : list) {
            ids.push_back(e.sessionId);
            names.push_back(e.name);
        }
        agents.resumeAllRecovered(ids);
        return CommandResult::success({{"resuming", names}, {"count", list.size()}, {"spacing_s", 2}});
    }
    auto word = target(words);
    if (!word) return CommandResult::refusal(ReplyCode::usage, "usage: vorn term resume <session-id|name> [--fresh]");
    auto recovery = agents.recovery();
    auto matches = resumeMatches(recovery.all, *word);
    if (matches.empty())
        return CommandResult::refusal(ReplyCode::failed, "no recoverable session " + *word + " (see vorn sessions)");
    // Several matches are refused rather than guessed at. The reply lists the first eight
    // characters of each id, so that the user can repeat the command with an id; a shorter id is
    // shown whole.
    if (matches.size() > 1) {
        std::string prefixes;
        for (size_t i : matches) prefixes += (prefixes.empty() ? "" : ", ") + recovery.all[i].sessionId.substr(0, 8);
        return CommandResult::refusal(ReplyCode::failed, *word + " is ambiguous: " + prefixes);
    }
    // matches.front() is a valid position because the empty case and the case of several matches
    // have both returned by now.
    const auto& entry = recovery.all[matches.front()];
    const bool fresh = hasFlag(words, "--fresh");
    agents.resumeRecovered(entry.sessionId, fresh, "cli");
    return CommandResult::success(
        {{"resuming", entry.name}, {"session_id", entry.sessionId}, {"cwd", entry.cwd}, {"fresh", fresh}});
}

}  // namespace

namespace TermCommand {

CommandResult moves(DeskAgents& side, std::string_view sub, const Words& words) {
    // Any word other than `move` is treated as `resume`, so the caller must pass only these two.
    return sub == "move" ? move(side, words) : resume(side, words);
}

}  // namespace TermCommand
}  // namespace vorn
