// The agent side's session operations: where an agent runs, new sessions and lanes, the recovery
// list, resuming and ending in the ledger. They are the agent side's own, tile open or not.
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/DeskAgents.h"

namespace vorn {

AgentHost LinkDesk::hostOf(const BridgeAgent& agent) {
    return AgentHosts::find(int32_t(agent.record.pid), agent.holderID);
}

std::optional<std::pair<std::string, std::string>> LinkDesk::newSession(NewSession kind, const std::string& cwd) {
    auto side = side_.lock();
    return side ? side->holders->newSession(kind, cwd) : std::nullopt;
}

void LinkDesk::newStructured(const std::string& cwd) {
    if (auto side = side_.lock()) (void)side->holders->newStructured(cwd, "claude", std::nullopt, {}, std::nullopt);
}

AgentDesk::Recovery LinkDesk::recovery() {
    auto side = side_.lock();
    if (!side) return {};
    auto list = side->sessions->recovery();
    return {std::move(list.all), std::move(list.restart)};
}

void LinkDesk::resumeAllRecovered(const std::vector<std::string>& ids) {
    if (auto side = side_.lock()) side->sessions->resumeAllRecovered(ids);
}

void LinkDesk::resumeRecovered(const std::string& id, bool fresh, const std::string& from) {
    if (auto side = side_.lock()) side->sessions->resumeRecovered(id, fresh, from);
}

void LinkDesk::ledgerEnded(int64_t pid) {
    if (auto side = side_.lock()) side->sessions->ledgerEnded(pid);
}

}  // namespace vorn
