/*
 * Carries out the desk operations that need more than an empty reply. Calls for the agent tile, a
 * review or the board end in a flash, a refusal or a log line, while sessions, the ledger and
 * recovery pass to the window manager. Those calls hold the manager only while they run, and once
 * it is gone they do nothing or return an empty answer.
 */
#include "Vorn/agents/StandInAgentDesk.h"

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
    // Needs no window manager; the process id is narrowed to 32 bits for the lookup.
    return AgentHosts::find(int32_t(agent.record.pid), agent.holderID);
}

void StandInAgentDesk::openLink(const BridgeAgent&, bool) { flash("NO LIVE AGENTS HERE"); }

void StandInAgentDesk::toggleLink(const std::optional<BridgeAgent>&) { flash("NO LIVE AGENTS HERE"); }

CommandResult StandInAgentDesk::reviewCLI(const std::string&) {
    return CommandResult::refusal(ReplyCode::failed, "DERODADODE is not open");
}

void StandInAgentDesk::toggleBridge() { Log::info("interim: the bridge board is not in this build"); }

// The session operations are the window manager's own, with or without the agent tile.
std::optional<std::pair<std::string, std::string>> StandInAgentDesk::newSession(NewSession kind, const std::string& cwd) {
    auto wm = wm_.lock();
    return wm ? wm->newSession(kind, cwd) : std::nullopt;
}

void StandInAgentDesk::newStructured(const std::string& cwd) {
    // The result is dropped because this method has no way to hand it on.
    if (auto wm = wm_.lock()) (void)wm->newStructured(cwd, "claude", std::nullopt, {}, std::nullopt);
}

AgentDesk::Recovery StandInAgentDesk::recovery() {
    auto wm = wm_.lock();
    if (!wm) return {};
    auto list = wm->recovery();
    // Filled by position, so the order must stay `all`, then `restart`.
    return {std::move(list.all), std::move(list.restart)};
}

void StandInAgentDesk::resumeAllRecovered(const std::vector<std::string>& ids) {
    if (auto wm = wm_.lock()) wm->resumeAllRecovered(ids);
}

void StandInAgentDesk::resumeRecovered(const std::string& id, bool fresh, const std::string& from) {
    if (auto wm = wm_.lock()) wm->resumeRecovered(id, fresh, from);
}

void StandInAgentDesk::ledgerEnded(int64_t pid) {
    if (auto wm = wm_.lock()) wm->ledgerEnded(pid);
}

}  // namespace vorn
