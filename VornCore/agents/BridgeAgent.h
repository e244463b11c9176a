#pragma once
// One live agent as the agent board lists it: its process record, the crew name and holder session
// it runs under, a display name, and how many of its background tasks are still working.
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/transcripts/AgentRecord.h"

namespace vorn {

struct BridgeAgent {
    AgentRecord record;
    std::optional<std::string> crew;
    std::optional<std::string> holderID;
    std::string name;
    int backgroundWork = 0;  // background tasks still working

    // The name upper-cased, or the upper-cased project name of the working folder when unnamed.
    std::string label() const;
    bool operator==(const BridgeAgent&) const = default;
};

}  // namespace vorn
