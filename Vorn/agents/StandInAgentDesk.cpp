#include "Vorn/agents/StandInAgentDesk.h"

#include <set>

#include "Platform/system/Environment.h"
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/shell/Log.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

void StandInAgentDesk::flash(const std::string& text) {
    if (auto wm = wm_.lock()) wm->flashConsoles(text);
}

AgentHost StandInAgentDesk::hostOf(const BridgeAgent& agent) {
    return AgentHosts::find(int32_t(agent.record.pid), agent.holderID);
}

void StandInAgentDesk::openLink(const BridgeAgent&, bool) { flash("NO LIVE AGENTS HERE"); }

void StandInAgentDesk::toggleLink(const std::optional<BridgeAgent>&) { flash("NO LIVE AGENTS HERE"); }

CommandResult StandInAgentDesk::reviewCLI(const std::string&) {
    return CommandResult::refusal(ReplyCode::failed, "DERODADODE is not open");
}

void StandInAgentDesk::toggleBridge() { Log::info("interim: the bridge board is not in this build"); }

std::optional<std::pair<std::string, std::string>> StandInAgentDesk::newSession(NewSession kind, const std::string& cwd) {
    auto wm = wm_.lock();
    const std::string failed = "NEW " + NewSessions::title(kind) + " · COULD NOT START";
    if (!wm) return std::nullopt;
    auto plan = NewSessions::plan(kind, WindowManager::laneHolderPath().has_value(),
                                  Environment::value("SHELL").value_or("/bin/sh"));
    if (plan.kind == NewSessions::Plan::Kind::lane) {
        Log::info("interim: structured " + plan.agent + " sessions need the agent tile, not in this build");
        flash(failed);
        return std::nullopt;
    }
    std::set<std::string> taken;
    for (const auto& [id, tile] : wm->terms) taken.insert(tile->crew);
    const std::string crew = WindowManager::nextNumbered(NewSessions::crew(kind, AgentRecord::projectName(cwd)), taken);
    auto id = wm->newTerm(crew, cwd, plan.command, true);
    if (!id) {
        flash(failed);
        return std::nullopt;
    }
    return std::make_pair(std::string("terminal"), *id);
}

void StandInAgentDesk::newStructured(const std::string&) {
    if (!WindowManager::laneHolderPath()) return flash("STRUCTURED · NEEDS QUON-ZIRE");
    Log::info("interim: structured sessions need the agent tile, not in this build");
    flash("STRUCTURED · COULD NOT START");
}

}  // namespace vorn
