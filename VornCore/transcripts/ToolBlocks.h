#pragma once
// The one walk over the content blocks of a transcript row: its texts, the tool uses the assistant
// proposed and the tool results that answer them, each read the same way for every reader (the feed,
// the waiting tool use, pipeline runs, subagent progress).
#include <functional>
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

// Calls `onText` with the text of each "text" block, `onUse` with each "tool_use" block and
// `onResult` with each "tool_result" block, in the order of the row. An empty `onText` skips texts.
void walk(const Json& row, const std::function<void(const ToolUse&)>& onUse,
          const std::function<void(const ToolResult&)>& onResult,
          const std::function<void(const std::string&)>& onText = {});

}  // namespace vorn::ToolBlocks
