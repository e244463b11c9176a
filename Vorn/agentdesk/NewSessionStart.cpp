// A new session of a kind (a lane when a lane-capable holder is here, else a terminal command), and
// a new crew member beside an agent.
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

std::set<std::string> termCrews(const DeskAgents& side) {
    std::set<std::string> taken;
    for (const auto& [id, tile] : side.holders->terms) taken.insert(tile->crew);
    return taken;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> TermSessions::newSession(NewSession kind, const std::string& cwd) {
    auto plan = NewSessions::plan(kind, laneHolderPath().has_value(), Environment::value("SHELL").value_or(""));
    if (plan.kind == NewSessions::Plan::Kind::lane) {
        auto id = newStructured(cwd, plan.agent, std::nullopt, {}, std::nullopt);
        if (!id) return std::nullopt;
        return std::make_pair(std::string("lane"), *id);
    }
    const std::string crew = nextNumbered(NewSessions::crew(kind, AgentRecord::projectName(cwd)), termCrews(side));
    auto id = newTerm(crew, cwd, plan.command, true);
    if (id)
        if (auto it = terms.find(*id); it != terms.end()) {
            side.windows->goTo(it->second->window->windowNumber());
            return std::make_pair(std::string("terminal"), *id);
        }
    side.windows->flash("NEW " + NewSessions::title(kind) + " · COULD NOT START");
    return std::nullopt;
}

void TermSessions::newCrew(const std::optional<BridgeAgent>& near) {
    const std::string cwd = near ? near->record.cwd : Paths::home();
    if (linkTile()) {
        (void)newLinked(cwd, std::nullopt, std::nullopt, std::nullopt);
        return;
    }
    (void)newTerm(nextNumbered(AgentRecord::projectName(cwd), termCrews(side)), cwd, {"claude"}, true);
}

}  // namespace vorn
