// The codex dialect's reading of codex's non-interactive JSON output: objects whose "type" names the
// event with a full stop ("thread.started", "item.started", "item.completed", ...). They share the
// dialect's state, tool items, session start and turn result with the app-server messages, and carry
// no time stamp of their own.
#include <nlohmann/json.hpp>

#include "quon-zire/translators/CodexDialect.h"
#include "quon-zire/translators/LaneTypeKey.h"
#include "quon-zire/translators/ToolClassification.h"
#include "quon-zire/translators/VendorJson.h"

namespace quon {
namespace {

using nlohmann::json;
using vendor_json::at;
using vendor_json::text;
using vendor_json::text_if;

bool exec_tool(const std::string& type) {
    return type == "command_execution" || type == "file_change" || type == "mcp_tool_call";
}

ToolTier exec_tier(const std::string& type) {
    return type == "command_execution" ? ToolTier::shell : classify_tool("fileChange");
}

}  // namespace

void CodexDialect::exec_line(const json& line, const std::string& type, Events& out) {
    const Stamp now;
    if (type == "thread.started") {
        if (auto id = text_if(at(line, {"thread_id"}))) vendor_session_id_ = std::move(*id);
        session_start(now, out);
    } else if (type == "turn.started") {
        state_ = LaneState::WORKING;
    } else if (type == "item.started") {
        exec_item_started(at(line, {"item"}), out);
    } else if (type == "item.completed") {
        exec_item_completed(at(line, {"item"}), out);
    } else if (type == "turn.completed") {
        if (const auto* usage = at(line, {"usage"})) last_usage_ = read_codex_usage_snake(*usage);
        turn_result(now, StopReason::end_turn, out);
    } else if (type == "turn.failed") {
        add(out, now, Error{text_if(at(line, {"error", "message"})).value_or("turn failed")});
        turn_result(now, StopReason::error, out);
    } else if (!expected_type_key(AgentKind::codex, type)) {
        drop();
    }
}

// A tool item that starts (a command that runs, with status "in_progress") is proposed at once, so
// that it shows running until its completion brings the result.
void CodexDialect::exec_item_started(const json* item, Events& out) {
    const Stamp now;
    const auto type = text(at(item, {"type"}));
    if (!exec_tool(type)) return;
    const auto id = text(at(item, {"id"}));
    tool_items_[id] = ToolItem{type, {}};
    state_ = LaneState::WORKING;
    add(out, now, ToolCallProposed{ToolCall{id, type, *item}, true, exec_tier(type)});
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
    } else if (exec_tool(type)) {
        // A tool item seen starting was proposed then; one that only completes is proposed now.
        const auto id = text(at(item, {"id"}));
        if (tool_items_.erase(id) == 0) add(out, now, ToolCallProposed{ToolCall{id, type, *item}, true, exec_tier(type)});
        ToolOutput output;
        output.content = text(at(item, {"aggregated_output"}));
        output.is_error = vendor_json::nonzero_integer(at(item, {"exit_code"}));
        add(out, now, ToolResult{id, type, std::move(output), 0});
    }
}

}  // namespace quon
