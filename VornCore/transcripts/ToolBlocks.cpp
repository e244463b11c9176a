/*
 * Sorts the content blocks of a transcript row by their type and passes each known kind to its
 * callback before moving on to the next block. The values handed over hold pointers and
 * references, not copies, so a callback must copy whatever is to outlive the row.
 */
#include "VornCore/transcripts/ToolBlocks.h"

#include <nlohmann/json.hpp>

namespace vorn::ToolBlocks {

const Json* contentBlocks(const Json& row) {
    const Json* message = JsonPick::object(row, "message");
    return message ? JsonPick::objectList(*message, "content") : nullptr;
}

ToolUse toolUse(const Json& block) {
    // Both defaults are static because ToolUse stores references, which would dangle if they
    // pointed at locals of this function.
    static const std::string unnamed = "TOOL";
    static const Json empty = Json::object();
    const std::string* name = JsonPick::string(block, "name");
    const Json* input = JsonPick::object(block, "input");
    return ToolUse{JsonPick::string(block, "id"), name ? *name : unnamed, input ? *input : empty};
}

void walk(const Json& row, const std::function<void(const ToolUse&)>& onUse,
          const std::function<void(const ToolResult&)>& onResult, const std::function<void(const std::string&)>& onText) {
    const Json* content = contentBlocks(row);
    if (!content) return;
    for (const auto& block : *content) {
        const std::string* type = JsonPick::string(block, "type");
        if (!type) continue;
        if (*type == "text") {
            if (const std::string* text = JsonPick::string(block, "text"); text && onText) onText(*text);
        } else if (*type == "tool_use") {
            onUse(toolUse(block));
        } else if (*type == "tool_result") {
            // An empty optional does not equal true, so a block without "is_error" counts as not
            // failed.
            onResult(ToolResult{JsonPick::string(block, "tool_use_id"), JsonPick::member(block, "content"),
                                JsonPick::boolean(block, "is_error") == std::optional<bool>(true)});
        }
    }
}

}  // namespace vorn::ToolBlocks
