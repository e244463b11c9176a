// `term` on the two agent boards: the agent tile (multi), its files drawer and review notes, and the
// bridge board with its panels.
#include <nlohmann/json.hpp>

#include "Vorn/agents/AgentDesk.h"
#include "Vorn/control/TermCommand.h"
#include "VornCore/control/TermWords.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::TermCommand {

namespace {

using json = nlohmann::json;
using namespace TermWords;


// With no words the answer is "open", so a bare `term multi`, `term files` or `term bridge` opens
// its board. `review` doesn't come through here and falls back to "list".
std::string subOf(const Words& words) { return words.empty() ? "open" : words[0]; }

// `tabs` is present in both states, as an empty array while the tile is closed; the tabs are asked
// for only when it is open.
json multiReport(AgentDesk& agents) {
    const bool open = agents.linkOpen();
    json tabs = json::array();
    if (open)
        for (const auto& t : agents.linkTabs()) tabs.push_back(t);
    return {{"multi_term", open ? "open" : "closed"}, {"tabs", tabs}};
}

// The desk offers only a toggle, so open and close look at the state first and repeating either
// changes nothing. The report is read after the change and tells what the tile became, not what
// was asked.
CommandResult multi(AgentDesk& agents, const Words& words) {
    const std::string sub = subOf(words);
    if (sub == "open") {
        if (!agents.linkOpen()) agents.toggleLink(std::nullopt);
    } else if (sub == "close") {
        if (agents.linkOpen()) agents.toggleLink(std::nullopt);
    } else if (sub == "toggle") {
        agents.toggleLink(std::nullopt);
    } else if (sub != "status") {
        return usage("usage: vorn term multi [open|close|status|toggle]");
    }
    return CommandResult::success(multiReport(agents));
}

CommandResult files(AgentDesk& agents, const Words& words) {
    const std::string sub = subOf(words);
    if (sub != "open" && sub != "close" && sub != "status") return usage("usage: vorn term files [open|close|status]");
    if (sub != "status") {
        // Both open and close need the tile: `files close` on a closed tile opens it and leaves
        // its drawer shut.
        if (!agents.linkOpen()) agents.toggleLink(std::nullopt);
        // Asked again because the toggle may not have opened the tile; the drawer is then left
        // alone and the reply says closed.
        if (agents.linkOpen()) agents.setFiles(sub == "open");
    }
    const bool open = agents.linkOpen();
    return CommandResult::success(
        {{"multi_term", open ? "open" : "closed"}, {"files", open && agents.filesOpen() ? "open" : "closed"}});
}

// Unlike `files`, this does not open the tile but refuses with code 1. Only the first word is
// passed on, and reviewCLI judges it.
CommandResult review(AgentDesk& agents, const Words& words) {
    if (!agents.linkOpen()) return CommandResult::refusal(ReplyCode::failed, "DERODADODE is not open");
    return agents.reviewCLI(words.empty() ? "list" : words[0]);
}

json bridgeReport(AgentDesk& agents) {
    if (!agents.bridgeOpen()) return {{"bridge", "closed"}};
    auto [left, right] = agents.bridgeViews();
    return {{"bridge", "open"}, {"left", left}, {"right", right}};
}

CommandResult bridge(AgentDesk& agents, const Words& words) {
    const std::string sub = subOf(words);
    if (sub == "open") {
        if (!agents.bridgeOpen()) agents.toggleBridge();
    } else if (sub == "close") {
        if (agents.bridgeOpen()) agents.toggleBridge();
    } else if (sub == "toggle") {
        agents.toggleBridge();
    } else if (sub == "view") {
        // Checked before the toggle, so a missing name leaves the bridge as it was.
        if (words.size() < 2) return usage("usage: vorn term bridge view <name>");
        if (!agents.bridgeOpen()) agents.toggleBridge();
        if (!agents.bridgeOpen()) return CommandResult::refusal(ReplyCode::failed, "bridge did not open");
        // Upper-cased first, so `status` finds STATUS. The name is looked up once the bridge is
        // open, so an unknown one gets the list of views with the bridge left open.
        auto choice = bridgeView(UnicodeText::upper(words[1]));
        if (!choice) return usage("views: STATUS CONTROL PROCESS DATA \u00B7 AGENT METRICS STATUS-R");
        agents.showBridgeView(choice->left, choice->right);
    } else if (sub != "status") {
        return usage("usage: vorn term bridge [open|close|status|toggle] | view <name>");
    }
    return CommandResult::success(bridgeReport(agents));
}

}  // namespace

// `run` sends only its four board verbs here, so what is left after three tests is `bridge`.
CommandResult boards(AgentDesk& agents, std::string_view sub, const Words& words) {
    if (sub == "multi") return multi(agents, words);
    if (sub == "files") return files(agents, words);
    if (sub == "review") return review(agents, words);
    return bridge(agents, words);
}

}  // namespace vorn::TermCommand
