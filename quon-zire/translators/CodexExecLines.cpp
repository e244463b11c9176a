// The codex dialect's reading of codex's non-interactive JSON output: objects whose "type" names the
// event with a full stop ("thread.started", "item.completed", ...). They share the dialect's state,
// session start and turn result with the app-server messages, and carry no time stamp of their own.
#include <nlohmann/json.hpp>

#include "quon-zire/translators/CodexDialect.h"
#include "quon-zire/translators/ToolClassification.h"
#include "quon-zire/translators/VendorJson.h"

namespace quon {
namespace {

using nlohmann::json;
using vendor_json::at;
using vendor_json::text;
using vendor_json::text_if;

}  // namespace

void CodexDialect::exec_line(const json& line, const std::string& type, Events& out) {
    const Stamp now;
    if (type == "thread.started") {
        if (auto id = text_if(at(line, {"thread_id"}))) vendor_session_id_ = std::move(*id);
        session_start(now, out);
    } else if (type == "turn.started") {
        state_ = LaneState::WORKING;
        drop();
    } else if (type == "item.completed") {
        exec_item_completed(at(line, {"item"}), out);
    } else if (type == "turn.completed") {
        if (const auto* usage = at(line, {"usage"})) last_usage_ = read_codex_usage_snake(*usage);
        turn_result(now, StopReason::end_turn, out);
    } else if (type == "turn.failed") {
        add(out, now, Error{text_if(at(line, {"error", "message"})).value_or("turn failed")});
        turn_result(now, StopReason::error, out);
    } else {
        drop();
    }
}

void CodexDialect::exec_item_completed(const json* item, Events& out) {
    const Stamp now;
    const auto type = text(at(item, {"type"}));
    if (type == "agent_message") {
        state_ = LaneState::WORKING;
        add(out, now, AssistantText{text(at(item, {"text"}))});
    } else if (type == "reasoning") {
        add(out, now, AssistantThinking{text(at(item, {"text"}))});
    } else if (type == "error") {
        add(out, now, Error{text(at(item, {"message"}))});
    } else if (type == "command_execution" || type == "file_change" || type == "mcp_tool_call") {
        const auto id = text(at(item, {"id"}));
        const auto tier = type == "command_execution" ? ToolTier::shell : classify_tool("fileChange");
        add(out, now, ToolCallProposed{ToolCall{id, type, *item}, true, tier});
        ToolOutput output;
        output.content = text(at(item, {"aggregated_output"}));
        output.is_error = vendor_json::nonzero_integer(at(item, {"exit_code"}));
        add(out, now, ToolResult{id, type, std::move(output), 0});
    } else {
        drop();
    }
}

}  // namespace quon
