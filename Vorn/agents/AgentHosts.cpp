/*
 * Gathers facts about a process from the holder records and the process table, and passes them as
 * a set of functions to the search that decides where an agent runs.
 */
#include "Vorn/agents/AgentHosts.h"

#include <nlohmann/json.hpp>

#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/LaneLink.h"

namespace vorn::AgentHosts {

using nlohmann::json;

// Scans the records in turn; the first whose integer pid matches wins.
std::optional<std::string> holdingID(int32_t pid) {
    for (const auto& [id, record] : LaneLink::records()) {
        auto child = record.find("pid");
        if (child != record.end() && child->is_number_integer() && child->get<int64_t>() == pid) return id;
    }
    return std::nullopt;
}

std::optional<std::string> controllingTTY(int32_t pid) {
    auto facts = ProcessTable::facts(pid);
    return facts ? facts->controllingTTY : std::nullopt;
}

int32_t parent(int32_t pid) {
    auto facts = ProcessTable::facts(pid);
    return facts ? facts->parent : 1;
}

std::string executablePath(int32_t pid) { return ProcessTable::executablePath(pid); }

AgentHost::ProcessFacts systemFacts() {
    // Filled by position, so the order must follow the members of ProcessFacts.
    return {holdingID, controllingTTY, parent, executablePath,
            [](int32_t pid, const std::string& name) { return ProcessTable::environmentVariable(pid, name); }};
}

AgentHost find(int32_t pid, const std::optional<std::string>& holderID) {
    return AgentHost::find(pid, holderID, systemFacts());
}

}  // namespace vorn::AgentHosts
