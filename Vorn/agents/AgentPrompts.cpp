// Prompting an agent through its tab: hail, answer, and the mode, model and effort controls (the `term`
// verb's prompting group and the ask engine's hails). The tab is brought to the front before the
// value is checked.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/AgentPrompts.h"
#include "Vorn/agents/ControlCaller.h"
#include "VornCore/agents/SessionControls.h"
#include "VornCore/control/TermWords.h"

namespace vorn::AgentPrompts {

namespace {

// Joins the allowed values for a refusal, as in "a, b, c"; `get` picks the text of an element, and
// an empty list gives an empty string.
template <class List, class Get>
std::string listed(const List& list, Get get) {
    std::string out;
    for (const auto& v : list) out += (out.empty() ? "" : ", ") + std::string(get(v));
    return out;
}

}  // namespace

// Finds the agent on a freshly built board, brings its tab to the front, then checks the value and
// passes it on. A refused value therefore still leaves the tile open on that agent.
CommandResult prompt(AgentDesk& agents, std::string_view sub, const std::vector<std::string>& words) {
    const std::string verb(sub);
    if (words.size() < 2) return CommandResult::refusal(ReplyCode::usage, "usage: vorn term " + verb + " <agent> <value>");
    auto board = agents.bridgeAgents();
    auto found = TermWords::findAgent(board, words[0]);
    if (!found) return CommandResult::refusal(ReplyCode::failed, "no agent " + words[0]);
    // The calls below name no tab, so the agent's tab has to be in front before they are made.
    agents.openLink(board[*found], true);
    // openLink returns nothing, so the tile's state is what tells whether it opened.
    if (!agents.linkOpen()) return CommandResult::refusal(ReplyCode::failed, "link failed");
    const std::string& value = words[1];
    // Only these two verbs are checked against the caller. The processes asked for are those of
    // the current tab, so this has to follow openLink.
    if (verb == "answer" || verb == "mode")
        if (auto refused = ControlCaller::refuseInside(agents.tabProcesses(std::nullopt), "term " + verb))
            return CommandResult::refusal(ReplyCode::failed, *refused);
    auto same = [](std::string_view v) { return v; };
    if (verb == "mode") {
        const auto& modes = SessionControls::modes;
        if (std::find(modes.begin(), modes.end(), value) == modes.end())
            return CommandResult::refusal(ReplyCode::usage, "mode: one of " + listed(modes, same));
        agents.setMode(value);
    } else if (verb == "model") {
        const auto& models = SessionControls::models;
        auto alias = [](const SessionControls::Model& m) { return m.alias; };
        // Matches the alias exactly, with no folding of case or partial names.
        if (std::none_of(models.begin(), models.end(), [&](const auto& m) { return m.alias == value; }))
            return CommandResult::refusal(ReplyCode::usage, "model: one of " + listed(models, alias));
        agents.setModel(value);
    } else if (verb == "effort") {
        const auto& efforts = SessionControls::efforts;
        if (std::find(efforts.begin(), efforts.end(), value) == efforts.end())
            return CommandResult::refusal(ReplyCode::usage, "effort: one of " + listed(efforts, same));
        agents.setEffort(value);
    } else if (verb == "hail") {
        // Takes every word from the second on, so a message need not be quoted as one word.
        agents.sendHail(TermWords::joined(words, 1));
    } else {
        // Any verb not matched above is handled as an answer.
        auto index = TermWords::answerIndex(value);
        if (!index) return CommandResult::refusal(ReplyCode::usage, "answer: an option number from 1, or submit");
        agents.answer(*index);
    }
    // Reports that the request was handed over; the calls above return nothing, so the agent's
    // reaction is not known here.
    return CommandResult::success({{"agent", board[*found].label()},
                                   {verb, value},
                                   {"status", "sent \u2014 see the VORN\u00B7DERODADODE tile and vorn.log"}});
}

}  // namespace vorn::AgentPrompts
