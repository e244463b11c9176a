// The `term` verb: the sub-verb is matched in its fixed order and its words go to its group.
#include "Vorn/control/TermCommand.h"

#include <algorithm>

#include "Vorn/agents/AgentPrompts.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/TermSessions.h"
#include "VornCore/control/TermWords.h"

namespace vorn::TermCommand {

CommandResult run(DeskAgents& side, const Words& words) {
    const std::string first = words.empty() ? "list" : words.front();
    auto sub = TermWords::match(first);
    if (!sub) return CommandResult::refusal(ReplyCode::usage, TermWords::kUsage);
    const std::vector<std::string> rest(words.empty() ? words.begin() : words.begin() + 1, words.end());
    static const std::vector<std::string_view> holderVerbs{"new",    "structured", "list",  "attach", "kill",
                                                           "link-holder", "screen", "ghost", "keys"};
    static const std::vector<std::string_view> boardVerbs{"multi", "files", "review", "bridge"};
    static const std::vector<std::string_view> promptVerbs{"mode", "model", "effort", "answer", "hail"};
    auto in = [&](const std::vector<std::string_view>& group) {
        return std::find(group.begin(), group.end(), *sub) != group.end();
    };
    // The agent side is asked for only by the groups that use it: asking makes its stand-in.
    TermSessions& sessions = *side.holders;
    if (in(holderVerbs)) return holder(side, *sub, rest);
    if (in(boardVerbs)) return boards(sessions.agentSide(), *sub, rest);
    if (in(promptVerbs)) return AgentPrompts::prompt(sessions.agentSide(), *sub, rest);
    if (*sub == "move" || *sub == "resume") return moves(side, *sub, rest);
    return tabs(sessions.agentSide(), *sub, rest);
}

}  // namespace vorn::TermCommand
