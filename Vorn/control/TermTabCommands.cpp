// `term` on one agent and its tab of the agent tile: link, commands, links, find, and the tab
// operations drill, end, restart and lane, which never open the tile themselves.
#include <nlohmann/json.hpp>

#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/ControlCaller.h"
#include "Vorn/control/TermCommand.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/control/TermWords.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::TermCommand {

namespace {

using json = nlohmann::json;
using namespace TermWords;

// Shared by the tab operations that need an open tile; they return it after their usage checks and
// before touching a tab.
const CommandResult kNotOpen = CommandResult::refusal(ReplyCode::failed, "DERODADODE is not open");

std::string hostText(const AgentHost& host) { return TabRules::hostWord(host); }

// Gives an empty array while the tile is not open, so the `sessions` field of the reply keeps its
// type.
json tabNames(AgentDesk& agents) {
    json names = json::array();
    if (agents.linkOpen())
        for (const auto& t : agents.linkTabs()) names.push_back(t);
    return names;
}

// The desk's text becomes the reply either way; only the ok flag decides between success and
// refusal.
CommandResult answerOf(const AgentDesk::TabAnswer& a) {
    return a.ok ? CommandResult::success(a.text) : failed(a.text);
}

CommandResult link(AgentDesk& agents, const Words& words) {
    if (words.empty()) return usage("usage: vorn term link <pid|name>");
    auto board = agents.bridgeAgents();
    // The result is a position in `board`, not an agent, so the same board must be used for every
    // later lookup in this call.
    auto found = findAgent(board, words[0]);
    if (!found) {
        // Lists the live agents so that a mistyped name can be corrected from the reply, for
        // example `live: a, b`. The separator goes before each label but the first.
        std::string live;
        for (const auto& a : board) live += (live.empty() ? "" : ", ") + a.label();
        return failed("no agent " + words[0] + " \u2014 live: " + live);
    }
    const BridgeAgent& agent = board[*found];
    // Opening comes before the host and the tab names are read, so the reply describes the tile
    // after the link was made.
    agents.openLink(agent, true);
    const AgentHost host = agents.hostOf(agent);
    // `hail` is true for every host kind except `other`.
    return CommandResult::success({{"linked", agent.label()},
                                   {"pid", agent.record.pid},
                                   {"host", hostText(host)},
                                   {"hail", host.kind != AgentHost::Kind::other},
                                   {"sessions", tabNames(agents)}});
}

CommandResult commands(AgentDesk& agents, const Words& words) {
    if (words.empty()) return usage("usage: vorn term commands <agent>");
    auto board = agents.bridgeAgents();
    auto found = findAgent(board, words[0]);
    if (!found) return failed("no agent " + words[0]);
    auto [version, list] = agents.slashCommands(board[*found]);
    // size() would also count the members of an object, so anything but an array is reported as 0.
    const size_t count = list.is_array() ? list.size() : 0;
    return CommandResult::success(
        {{"agent", board[*found].label()}, {"claude_version", version}, {"count", count}, {"commands", list}});
}

CommandResult find(AgentDesk& agents, const Words& words) {
    // The first word names the agent and at least one more is needed as the text to look for.
    if (words.size() < 2) return usage("usage: vorn term find <agent> <text\u2026>");
    auto board = agents.bridgeAgents();
    auto found = findAgent(board, words[0]);
    if (!found) return failed("no agent " + words[0]);
    agents.openLink(board[*found], true);
    // Everything after the agent's name is one search text, so a text of several words needs no
    // quotes.
    const std::string text = joined(words, 1);
    // The filter goes to the tile only if openLink really left it open.
    if (agents.linkOpen()) agents.find(text);
    return CommandResult::success({{"agent", board[*found].label()}, {"filter", text}});
}

CommandResult drill(AgentDesk& agents, const Words& words) {
    // Exactly two words: the tab, then an agent id or `back`, which drillOp receives unchanged.
    if (words.size() != 2) return usage("usage: vorn term drill <tab> <agent-id>|back");
    if (!agents.linkOpen()) return kNotOpen;
    return answerOf(agents.drillOp(words[0], words[1]));
}

CommandResult end(AgentDesk& agents, const Words& words) {
    auto tab = target(words);
    if (!tab) return usage("usage: vorn term end <tab|pid> --yes");
    // Nothing here asks the user, so the flag stands in for the question. It is checked before the
    // tile, so a missing `--yes` is reported even when the tile is closed.
    if (!hasFlag(words, "--yes")) return usage("vorn term end needs --yes (or use End in the tab's menu, which asks)");
    if (!agents.linkOpen()) return kNotOpen;
    return answerOf(agents.endTab(*tab));
}

CommandResult restart(AgentDesk& agents, const Words& words) {
    auto tab = target(words);
    if (!tab) return usage("usage: vorn term restart <tab|pid> [--fresh]");
    if (!agents.linkOpen()) return kNotOpen;
    // Without `--fresh` the desk gets false; the flag is optional, and unlike `end` this needs no
    // `--yes`.
    return answerOf(agents.restartTab(*tab, hasFlag(words, "--fresh")));
}

CommandResult lane(AgentDesk& agents, const Words& words) {
    // The operations that carry a value need three words or more, and only `interrupt` may stand
    // alone: `t1 interrupt` passes, `t1 say` gets the usage text.
    if (!(words.size() > 2 || (words.size() == 2 && words[1] == "interrupt")))
        return usage("usage: vorn term lane <tab> say|answer|model|mode <value\u2026> | lane <tab> interrupt");
    if (!agents.linkOpen()) return kNotOpen;
    // For `answer` and `mode`, ControlCaller is given the tab's processes and may refuse. This has
    // to come before laneOp, which carries the operation out.
    if (words[1] == "answer" || words[1] == "mode")
        if (auto refused = ControlCaller::refuseInside(agents.tabProcesses(words[0]), "term lane " + words[1]))
            return failed(*refused);
    auto a = agents.laneOp(words[0], words[1], joined(words, 2));
    if (!a.ok) return failed(a.text);
    // Assigning by key throws on a JSON array or string, so fields that are not an object are
    // replaced by an empty one. `status` is set last and overwrites a field of that name.
    json out = a.fields.is_object() ? a.fields : json::object();
    out["status"] = a.text;
    return CommandResult::success(out);
}

}  // namespace

// Sends each subcommand to its function. Whatever matches none of the names goes to lane(), so the
// caller must pass only known subcommands.
CommandResult tabs(AgentDesk& agents, std::string_view sub, const Words& words) {
    if (sub == "link") return link(agents, words);
    if (sub == "commands") return commands(agents, words);
    if (sub == "links") return CommandResult::success(agents.linksFor(words.empty() ? std::nullopt : std::optional(words[0])));
    if (sub == "find") return find(agents, words);
    if (sub == "drill") return drill(agents, words);
    if (sub == "end") return end(agents, words);
    if (sub == "restart") return restart(agents, words);
    return lane(agents, words);
}

}  // namespace vorn::TermCommand
