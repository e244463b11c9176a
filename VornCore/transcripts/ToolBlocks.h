#pragma once
// The one walk over the content blocks of a transcript row: its texts, the tool uses the assistant
// proposed and the tool results that answer them, each read the same way for every reader (the feed,
// the waiting tool use, pipeline runs, subagent progress).
#include <string>

#include "VornCore/transcripts/Json.h"

namespace vorn::ToolBlocks {

struct ToolUse {
    const std::string* id;   // absent when the block has no string "id"
    const std::string& name; // "TOOL" when the block names none
    const Json& input;       // an empty object when the block has no object "input"
};

struct ToolResult {
    const std::string* useId;  // the tool use it answers; absent when the block names none
    const Json* content;       // as written: a text, a list of blocks, or absent
    bool failed;               // "is_error" is true
};

// The row's "message"."content" when that is a list of objects.
const Json* contentBlocks(const Json& row);
// The tool use a "tool_use" block describes.
ToolUse toolUse(const Json& block);

struct Ignore {
    template <typename T>
    void operator()(const T&) const {}
};

// Calls `onText` with the text of each "text" block, `onUse` with each "tool_use" block and
// `onResult` with each "tool_result" block, in the order of the row.
template <typename OnUse, typename OnResult, typename OnText = Ignore>
void walk(const Json& row, OnUse&& onUse, OnResult&& onResult, OnText&& onText = {}) {
    const Json* content = contentBlocks(row);
    if (!content) return;
    for (const auto& block : *content) {
        const std::string* type = JsonPick::string(block, "type");
        if (!type) continue;
        if (*type == "text") {
            if (const std::string* text = JsonPick::string(block, "text")) onText(*text);
        } else if (*type == "tool_use") {
            onUse(toolUse(block));
        } else if (*type == "tool_result") {
            onResult(ToolResult{JsonPick::string(block, "tool_use_id"), JsonPick::member(block, "content"),
                                JsonPick::boolean(block, "is_error") == std::optional<bool>(true)});
        }
    }
}

}  // namespace vorn::ToolBlocks
