#include "Vorn/agents/AgentHosts.h"

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/LaneLink.h"

namespace vorn::AgentHosts {

using nlohmann::json;

std::optional<std::string> holdingID(int32_t pid) {
    const std::string folder = LaneLink::sessionsFolder();
    for (const auto& name : FileSystem::list(folder)) {
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        auto text = readWholeFile(folder + "/" + name);
        if (!text) continue;
        json doc = json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) continue;
        auto child = doc.find("pid");
        if (child != doc.end() && child->is_number_integer() && child->get<int64_t>() == pid)
            return name.substr(0, name.size() - 5);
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

AgentHost::ProcessFacts systemFacts() { return {holdingID, controllingTTY, parent, executablePath}; }

AgentHost find(int32_t pid, const std::optional<std::string>& holderID) {
    return AgentHost::find(pid, holderID, systemFacts());
}

}  // namespace vorn::AgentHosts
