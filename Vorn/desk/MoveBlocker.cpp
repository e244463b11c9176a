// Why an agent session cannot be brought into the app right now: where it runs, read from the real
// process table, and what the agent is doing.
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/desk/MoveBlocker.h"

namespace vorn {

std::optional<std::string> WindowManager::moveBlocker(const AgentRecord& record, const std::optional<std::string>& holderID,
                                                      size_t backgroundWork) {
    const AgentHost host = AgentHosts::find(int32_t(record.pid), holderID);
    return MoveBlocker::reason(host, record.status, backgroundWork);
}

}  // namespace vorn
