/*
 * Reduces a vendor line to a short key and compares it with the keys listed for that vendor.
 * `unknown_type_key` joins the two steps: a blank line or a listed key gives none, anything else
 * comes back as the key to count. The lists are matched by whole keys, so they must spell them
 * exactly as `line_type_key` builds them.
 */
#include "quon-zire/translators/LaneTypeKey.h"

#include <algorithm>
#include <array>
#include <span>

#include "quon-zire/translators/VendorJson.h"

namespace quon {
namespace {

using vendor_json::at;
using vendor_json::text;
using vendor_json::text_if;

// claude -p writes its init line at every turn; only the first of a session starts it.
constexpr std::array<std::string_view, 17> kClaudeExpected = {
    "system/init",
    "system/hook_started",
    "system/hook_response",
    "system/hook_progress",
    "system/status",
    "system/thinking_tokens",
    "stream_event/message_start",
    "stream_event/message_delta",
    "stream_event/message_stop",
    "stream_event/content_block_start",
    "stream_event/content_block_stop",
    "stream_event/content_block_delta/signature_delta",
    "stream_event/content_block_delta/input_json_delta",
    "control_response",
    "rate_limit_event",
    "assistant",
    "user",
};

// The app server's messages by method (or "response"), then the lines of codex's non-interactive
// output by type: the thread's start (the lane's session starts once), turns, items of every kind.
constexpr std::array<std::string_view, 22> kCodexExpected = {
    "response",
    "thread/started",
    "turn/started",
    "item/started",
    "item/completed",
    "thread/status/changed",
    "thread/tokenUsage/updated",
    "item/commandExecution/outputDelta",
    "item/fileChange/outputDelta",
    "account/updated",
    "account/rateLimits/updated",
    "remoteControl/status/changed",
    "mcpServer/startupStatus/updated",
    "serverRequest/resolved",
    "error",
    "thread/goal/cleared",
    "deprecationNotice",
    "thread.started",
    "turn.started",
    "item.started",
    "item.updated",
    "item.completed",
};

constexpr std::array<std::string_view, 3> kGrokExpected = {"available_commands", "usage", "tool_call_update"};

std::span<const std::string_view> expected_keys(AgentKind kind) {
    switch (kind) {
    case AgentKind::claude: return kClaudeExpected;
    case AgentKind::codex: return kCodexExpected;
    case AgentKind::grok: return kGrokExpected;
    // No list is kept for this kind, so the key of every non-blank line counts as unknown.
    case AgentKind::drane: break;
    }
    return {};
}

}  // namespace

std::string line_type_key(AgentKind kind, std::string_view line) {
    const auto parsed = vendor_json::parse_line(line);
    if (!parsed) return "(unparseable)";
    const auto& object = *parsed;
    const auto type = text_if(at(object, {"type"}));
    if (kind == AgentKind::codex) {
        // Looked at before "id" and "result", since a JSON-RPC request has an "id" as well.
        if (auto method = text_if(at(object, {"method"}))) return *method;
        if (type) return *type;
        if (object.is_object() && object.contains("id") && object.contains("result")) return "response";
        return "(no method)";
    }
    // A JSON value that is not an object, such as `[1]`, has no "type" either and gives "(no
    // type)".
    if (!type) return object.is_object() && object.contains("duration_api_ms") ? "result" : "(no type)";
    if (*type == "stream_event") {
        // A missing event type leaves "stream_event/", which no list holds.
        std::string key = "stream_event/" + text(at(object, {"event", "type"}));
        // With the delta type "input_json_delta" the key is
        // "stream_event/content_block_delta/input_json_delta", which is listed; with "text_delta"
        // it is not, so a text delta that gave no event is reported.
        if (auto delta = text_if(at(object, {"event", "delta", "type"}))) key += "/" + *delta;
        return key;
    }
    if (*type == "system") return "system/" + text(at(object, {"subtype"}));
    return *type;
}

bool expected_type_key(AgentKind kind, std::string_view key) {
    const auto expected = expected_keys(kind);
    return std::find(expected.begin(), expected.end(), key) != expected.end();
}

std::optional<std::string> unknown_type_key(AgentKind kind, std::string_view line) {
    // Without this check a blank line would fail to parse and be counted as "(unparseable)".
    if (vendor_json::is_blank_line(line)) return std::nullopt;
    auto key = line_type_key(kind, line);
    if (expected_type_key(kind, key)) return std::nullopt;
    return key;
}

}  // namespace quon
