// A new session of a kind (a lane when a lane-capable holder is here, else a terminal command), and
// a new crew member beside an agent.
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Vorn/agentdesk/NewSessionStart.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Chooses the route by which a session starts and gives it a crew name. session follows the plan
// it gets from NewSessions, while crew goes by whether the agent tile is open. The terminal routes
// draw a numbered name against the crews of the existing terminal tiles, which termCrews collects
// afresh for each start.
std::set<std::string> termCrews(const DeskAgents& side) {
    std::set<std::string> taken;
    for (const auto& [id, tile] : side.holders->terms) taken.insert(tile->crew);
    return taken;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> NewSessionStart::session(NewSession kind, const std::string& cwd) {
    DeskAgents& side = sessions.side;
    // The plan rests on two facts about this machine: whether a lane holder exists, and the user's
    // shell, passed as an empty string when SHELL is not set.
    auto plan = NewSessions::plan(kind, HolderPrograms::laneHolderPath().has_value(), Environment::value("SHELL").value_or(""));
    if (plan.kind == NewSessions::Plan::Kind::lane) {
        auto id = sessions.newStructured(cwd, plan.agent, std::nullopt, {}, std::nullopt);
        // A lane that fails to start ends here; it does not fall back to a terminal.
        if (!id) return std::nullopt;
        return std::make_pair(std::string("lane"), *id);
    }
    const std::string crew = TermSessions::nextNumbered(NewSessions::crew(kind, AgentRecord::projectName(cwd)), termCrews(side));
    auto id = sessions.newTerm(crew, cwd, plan.command, true);
    // Success needs the id and also its tile in the list, since the window to go to comes from the
    // tile. Either one missing ends in the flash below.
    if (id)
        if (auto it = sessions.terms.find(*id); it != sessions.terms.end()) {
            side.windows->goTo(it->second->window->windowNumber());
            return std::make_pair(std::string("terminal"), *id);
        }
    side.windows->flash("NEW " + NewSessions::title(kind) + " · COULD NOT START");
    return std::nullopt;
}

void NewSessionStart::crew(const std::optional<BridgeAgent>& near) {
    const std::string cwd = near ? near->record.cwd : Paths::home();
    if (sessions.linkTile()) {
        (void)sessions.newLinked(cwd, std::nullopt, std::nullopt, std::nullopt);
        return;
    }
    (void)sessions.newTerm(TermSessions::nextNumbered(AgentRecord::projectName(cwd), termCrews(sessions.side)), cwd,
                           {"claude"}, true);
}

}  // namespace vorn
