#include "VornCore/transcripts/ToolBlocks.h"

namespace vorn::ToolBlocks {

const Json* contentBlocks(const Json& row) {
    const Json* message = JsonPick::object(row, "message");
    return message ? JsonPick::objectList(*message, "content") : nullptr;
}

ToolUse toolUse(const Json& block) {
    static const std::string unnamed = "TOOL";
    static const Json empty = Json::object();
    const std::string* name = JsonPick::string(block, "name");
    const Json* input = JsonPick::object(block, "input");
    return ToolUse{JsonPick::string(block, "id"), name ? *name : unnamed, input ? *input : empty};
}

}  // namespace vorn::ToolBlocks
