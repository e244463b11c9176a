/*
 * Turns one named file of a session folder into a record, with the process check kept as a
 * separate last step.
 */
#include "Vorn/agents/LiveSessionFile.h"

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Vorn/agents/Pid.h"
#include "VornCore/transcripts/Json.h"

namespace vorn {

std::optional<AgentRecord> sessionFile(const std::string& folder, const std::string& name) {
    constexpr uint64_t kSessionFileCap = 1u << 20;
    // Five is the length of ".json", so a file named just ".json" is refused too.
    if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) return std::nullopt;
    auto text = readWholeFile(folder + "/" + name, kSessionFileCap);
    if (!text) return std::nullopt;
    auto json = JsonPick::parseObject(*text);
    if (!json) return std::nullopt;
    auto record = AgentRecord::fromJson(*json);
    return record;
}

// The pid is checked after decoding, as it comes from the record.
std::optional<AgentRecord> liveSessionFile(const std::string& folder, const std::string& name) {
    auto record = sessionFile(folder, name);
    if (!record || !Pid::alive(record->pid)) return std::nullopt;
    return record;
}

}  // namespace vorn
