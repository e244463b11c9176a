/*
 * Supplies an agent row's label: its own name uppercased, else the project name.
 */
#include "VornCore/agents/BridgeAgent.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::string BridgeAgent::label() const {
    return name.empty() ? AgentRecord::projectName(record.cwd) : UnicodeText::upper(name);
}

}  // namespace vorn
