// The `term` verb: the sub-verb is matched in its fixed order and its words go to its group.
#include "Vorn/agents/TermSessions.h"
#include "Vorn/control/TermCommand.h"

#include "VornCore/control/TermWords.h"

namespace vorn {

CommandResult TermSessions::cliTerm(const std::vector<std::string>& words) {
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
    if (in(holderVerbs)) return TermCommand::holder(side, *sub, rest);
    if (in(boardVerbs)) return TermCommand::boards(agentSide(), *sub, rest);
    if (in(promptVerbs)) return TermCommand::prompt(agentSide(), *sub, rest);
    if (*sub == "move" || *sub == "resume") return TermCommand::moves(side, *sub, rest);
    return TermCommand::tabs(agentSide(), *sub, rest);
}

}  // namespace vorn
