/*
 * Turns grok's JSON lines into session events, choosing by the line's "type". The first readable
 * line also opens the session, before its own content is looked at. Tool names are kept by call id
 * from the proposal until the finishing update, and usage is kept until the closing line, which
 * may lack its own. That closing line gives a `TurnComplete` followed by a `SessionEnd`, both with
 * the same usage and stop reason.
 */
#include "quon-zire/translators/GrokDialect.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "quon-zire/translators/ToolClassification.h"
#include "quon-zire/translators/VendorJson.h"

namespace quon {
namespace {

using nlohmann::json;
using vendor_json::at;
using vendor_json::count;
using vendor_json::text;
using vendor_json::text_if;

// The "content"."text" strings of the elements of a tool update's "content" array, joined.
std::string content_texts(const json* content) {
    std::string joined;
    if (!content || !content->is_array()) return joined;
    for (const auto& element : *content) {
        // Elements without such a string are skipped and no separator is added: "ab" and "c" give
        // "abc".
        if (const auto* piece = at(element, {"content", "text"}); piece && piece->is_string())
            joined += piece->get_ref<const std::string&>();
    }
    return joined;
}

}  // namespace

Usage read_grok_usage(const json& value) {
    return vendor_json::usage(value, {"input_tokens", "output_tokens", "cache_read_input_tokens",
                                      "cache_creation_input_tokens", "reasoning_tokens"});
}

// The placeholder is replaced only by an "end" line, so the events of the first turn before it
// carry the placeholder.
GrokDialect::GrokDialect(std::string placeholder_id, std::string cwd)
    : vendor_session_id_(std::move(placeholder_id)), cwd_(std::move(cwd)) {}

void GrokDialect::add(Events& out, AgentEvent event) const { emit(out, std::nullopt, std::move(event)); }

void GrokDialect::translate_value(std::string_view, const json& object, Events& out) {
    if (!started_) {  // once in the life of the lane, whatever the first readable line holds
        started_ = true;
        state_ = LaneState::WORKING;
        SessionStart start;
        start.cwd = cwd_;
        add(out, std::move(start));
    }
    const auto type = text_if(at(object, {"type"}));
    if (!type) {
        drop();
        return;
    }
    if (*type == "text") {
        add(out, AssistantText{text(at(object, {"data"}))});
        state_ = LaneState::WORKING;
    } else if (*type == "thought") {
        add(out, AssistantThinking{text(at(object, {"data"}))});
        state_ = LaneState::WORKING;
    } else if (*type == "tool_call") {
        const auto id = text(at(object, {"toolCallId"}));
        const auto name = text(at(object, {"toolName"}));
        // The update that finishes the call is looked up by id alone, so the name must be
        // remembered here.
        tool_names_[id] = name;
        const auto tier = classify_tool(name);
        add(out, ToolCallProposed{ToolCall{id, name, vendor_json::value(at(object, {"rawInput"}))}, true, tier});
        state_ = LaneState::WORKING;
    } else if (*type == "tool_call_update") {
        tool_call_update(object, out);
    } else if (*type == "usage") {
        // Gives no event; the counts replace the earlier ones and are not added to them.
        last_usage_ = read_grok_usage(vendor_json::value(at(object, {"usage"})));
    } else if (*type == "end") {
        end(object, out);
    } else {
        drop();
    }
}

void GrokDialect::tool_call_update(const json& line, Events& out) {
    const auto status = text_if(at(line, {"status"}));
    // A missing status differs from both words and also ends here, with the remembered tool name
    // left in place.
    if (status != "completed" && status != "failed") {
        drop();
        return;
    }
    const auto id = text(at(line, {"toolCallId"}));
    std::string tool;
    // An id that was never announced, or has already finished, gives a result with an empty tool
    // name.
    if (auto found = tool_names_.find(id); found != tool_names_.end()) {
        tool = std::move(found->second);
        tool_names_.erase(found);
    }
    ToolOutput output;
    // A string here wins even when it is empty; the "content" array is read only when there is
    // none.
    if (auto prompt_text = text_if(at(line, {"rawOutput", "output_for_prompt"}))) output.content = std::move(*prompt_text);
    else output.content = content_texts(at(line, {"content"}));
    // A call can complete and still be an error: "completed" with exit code 1 sets the flag, with
    // 0 or no code it does not.
    output.is_error = status == "failed" || vendor_json::nonzero_integer(at(line, {"rawOutput", "exit_code"}));
    add(out, ToolResult{id, std::move(tool), std::move(output), 0});
}

void GrokDialect::end(const json& line, Events& out) {
    // Comes before the events below, so that both carry the reported session id.
    if (auto id = text_if(at(line, {"sessionId"}))) vendor_session_id_ = std::move(*id);
    const auto* usage_member = at(line, {"usage"});
    // Presence decides, not content: a "usage" of null gives all zeros, not the remembered counts.
    const Usage usage = usage_member ? read_grok_usage(*usage_member) : last_usage_;
    const auto* model_usage = at(line, {"modelUsage"});
    // Object members are kept in key order, so the first is the alphabetically first model.
    model_ = model_usage && model_usage->is_object() && !model_usage->empty() ? model_usage->begin().key()
                                                                              : std::string();
    const auto stop = vendor_json::stop_reason(at(line, {"stopReason"}));

    TurnComplete turn;
    turn.stop = stop;
    turn.usage = usage;
    turn.model = model_;
    turn.provider = "xai";
    turn.cost_usd = vendor_json::number(at(line, {"total_cost_usd"}));
    // Tests whether a cost was given, so a reported cost of 0 still gets its basis.
    if (turn.cost_usd) turn.cost_basis = "vendor_reported";
    turn.auth = "subscription";
    add(out, std::move(turn));

    SessionEnd session_end;
    session_end.stop = stop;
    const auto* turns = at(line, {"num_turns"});
    // A missing, negative or fractional count becomes 1, while 0 stays 0. The sign is checked here
    // because `count` would turn -2 into 0.
    const bool counted = turns && (turns->is_number_unsigned() || (turns->is_number_integer() && turns->get<std::int64_t>() >= 0));
    session_end.total_turns = counted ? static_cast<std::uint32_t>(count(turns)) : 1;
    session_end.total_usage = usage;
    add(out, std::move(session_end));

    // Text, a thought or a tool call from a later process sets WORKING again; `started_` stays
    // set, so no second session start follows.
    state_ = LaneState::EXITED;
}

}  // namespace quon
