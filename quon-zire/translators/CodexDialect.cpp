#include "quon-zire/translators/CodexDialect.h"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "quon-zire/translators/LaneTypeKey.h"
#include "quon-zire/translators/ToolClassification.h"
#include "quon-zire/translators/VendorJson.h"

namespace quon {
namespace {

using nlohmann::json;
using vendor_json::at;
using vendor_json::count;
using vendor_json::text;
using vendor_json::text_if;

constexpr std::string_view kApprovalSuffix = "/requestApproval";

// A time stamp of milliseconds since the epoch, when `ms` is an integer.
std::optional<std::string> stamp_of_ms(const json* ms) {
    if (!ms) return std::nullopt;
    if (ms->is_number_unsigned()) {
        const auto value = ms->get<std::uint64_t>();
        return format_timestamp(static_cast<std::int64_t>(value / 1000), static_cast<std::uint32_t>(value % 1000));
    }
    if (ms->is_number_integer()) {
        const auto value = ms->get<std::int64_t>();
        std::int64_t seconds = value / 1000;
        std::int64_t rest = value % 1000;
        if (rest < 0) {  // floor division: the milliseconds stay in 0 to 999
            --seconds;
            rest += 1000;
        }
        return format_timestamp(seconds, static_cast<std::uint32_t>(rest));
    }
    return std::nullopt;
}

// A time stamp of seconds since the epoch, the fraction kept to the millisecond, when `seconds` is a
// number within 10^11 seconds of the epoch (beyond that no stamp is meant).
std::optional<std::string> stamp_of_seconds(const json* seconds) {
    const auto value = vendor_json::number(seconds);
    if (!value || !std::isfinite(*value) || std::abs(*value) > 1e11) return std::nullopt;
    const double whole = std::floor(*value);
    auto rest = static_cast<std::uint32_t>(std::llround((*value - whole) * 1000));
    auto whole_seconds = static_cast<std::int64_t>(whole);
    if (rest == 1000) {
        ++whole_seconds;
        rest = 0;
    }
    return format_timestamp(whole_seconds, rest);
}

// The time stamp of an app-server message: its "emittedAtMs"; else, as the app server writes them,
// the "completedAtMs" or "startedAtMs" of the message, its params, or the item or turn they carry;
// else the "completedAt" of its turn or the "createdAt" of its thread (in the params, or in the result
// of a thread-start response), which are in seconds. None when the message carries no such time: the
// translation time stands in.
std::optional<std::string> emitted_at(const json& message) {
    if (auto stamp = stamp_of_ms(at(message, {"emittedAtMs"}))) return stamp;
    const auto* params = at(message, {"params"});
    const json* const holders[] = {at(params, {"item"}), at(params, {"turn"}), params, &message};
    for (const auto* holder : holders) {
        for (const char* key : {"completedAtMs", "startedAtMs"})
            if (auto stamp = stamp_of_ms(at(holder, {key}))) return stamp;
    }
    if (auto stamp = stamp_of_seconds(at(params, {"turn", "completedAt"}))) return stamp;
    const auto* thread = at(params, {"thread"});
    if (!thread) thread = at(message, {"result", "thread"});
    return stamp_of_seconds(at(thread, {"createdAt"}));
}

// Codex counts cached input tokens inside its input tokens: keep them out of the input count.
Usage without_cached_input(Usage usage) {
    usage.input_tokens = usage.input_tokens > usage.cache_read_input_tokens
                             ? usage.input_tokens - usage.cache_read_input_tokens
                             : 0;
    return usage;
}

// The command of an approval request: a string as it is, an argument list joined by blanks.
std::optional<std::string> proposed_command(const json* command) {
    if (auto whole = text_if(command)) return whole;
    if (!command || !command->is_array() || command->empty()) return std::nullopt;
    std::string joined;
    for (const auto& word : *command) {
        if (!word.is_string()) return std::nullopt;
        if (!joined.empty()) joined += ' ';
        joined += word.get_ref<const std::string&>();
    }
    return joined;
}

// The request id an approval prompt shows: the compact JSON text of the id without the double quotes
// at its ends (a string gives its characters, a number its digits).
std::string request_id_text(const json& id) {
    std::string written = vendor_json::compact(id);
    const auto first = written.find_first_not_of('"');
    if (first == std::string::npos) return {};
    const auto last = written.find_last_not_of('"');
    return written.substr(first, last - first + 1);
}

// The decisions a codex approval offers.
std::vector<std::string> approval_answers(const json* params, const std::string& method) {
    std::vector<std::string> answers;
    if (const auto* offered = at(params, {"availableDecisions"}); offered && offered->is_array()) {
        for (const auto& decision : *offered) {
            if (decision.is_string()) answers.push_back(decision.get<std::string>());
            else if (decision.is_object() && !decision.empty()) answers.push_back(decision.begin().key());
        }
    }
    if (!answers.empty()) return answers;
    answers = {"accept", "acceptForSession", "decline", "cancel"};
    if (method.find("commandExecution") != std::string::npos)
        answers.insert(answers.begin() + 2, "acceptWithExecpolicyAmendment");
    return answers;
}

// The first line of `text`: up to the first line feed, without a carriage return before it.
std::string first_line(const std::string& text) {
    auto line = text.substr(0, text.find('\n'));
    if (line.size() < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The output of a completed tool item: its aggregated output or output, else what the deltas
// collected; an error when it was declined or failed or exited non-zero.
ToolOutput item_output(const json* item, std::string collected) {
    ToolOutput output;
    const bool aggregated = item && item->is_object() && item->contains("aggregatedOutput");
    const char* const output_key = aggregated ? "aggregatedOutput" : "output";
    output.content = text_if(at(item, {output_key})).value_or(std::move(collected));
    const auto status = text(at(item, {"status"}));
    output.is_error =
        status == "declined" || status == "failed" || vendor_json::nonzero_integer(at(item, {"exitCode"}));
    return output;
}

StopReason turn_status_stop(const json* status) {
    const auto word = text_if(status);
    if (!word || *word == "completed") return StopReason::end_turn;
    if (*word == "cancelled" || *word == "interrupted") return StopReason::cancelled;
    if (*word == "failed" || *word == "error") return StopReason::error;
    return StopReason::stop;
}

}  // namespace

Usage read_codex_usage(const json& value) {
    return without_cached_input(vendor_json::usage(
        value, {"inputTokens", "outputTokens", "cachedInputTokens", "cacheWriteInputTokens", "reasoningOutputTokens"}));
}

Usage read_codex_usage_snake(const json& value) {
    return without_cached_input(vendor_json::usage(value, {"input_tokens", "output_tokens", "cached_input_tokens",
                                                           "cache_write_input_tokens", "reasoning_output_tokens"}));
}

CodexDialect::CodexDialect(std::string cwd) : cwd_(std::move(cwd)) {}

void CodexDialect::add(Events& out, const Stamp& ts, AgentEvent event, std::optional<PromptAttachment> prompt) const {
    emit(out, ts, std::move(event), std::move(prompt));
}

// Only a line the dialect cannot read, or one of a method or type it does not know, counts as dropped:
// the lines of known kinds that give no event (turn starts, the answers to the lane's requests,
// status changes, items without a view of their own) are codex's ordinary output.
void CodexDialect::translate_value(std::string_view, const json& message, Events& out) {
    if (auto type = text_if(at(message, {"type"})); type && type->find('.') != std::string::npos) {
        exec_line(message, *type, out);
        return;
    }
    if (!message.is_object()) {
        drop();
        return;
    }
    const auto ts = emitted_at(message);
    if (!message.contains("method")) {
        response(message, ts, out);
        return;
    }
    const auto name = text(at(message, {"method"}));
    if (message.contains("id") && name.ends_with(kApprovalSuffix)) approval_request(message, name, ts, out);
    else method(message, name, ts, out);
}

void CodexDialect::response(const json& message, const Stamp& ts, Events& out) {
    if (const auto* thread = at(message, {"result", "thread"})) {
        apply_thread(thread);
        // The thread-start response names the model beside the thread, not in it.
        if (auto model = text_if(at(message, {"result", "model"})); model && !model->empty()) model_ = std::move(*model);
        session_start(ts, out);
        return;
    }
    if (message.contains("error")) {
        const auto* id = at(message, {"id"});
        const auto reason = text_if(at(message, {"error", "message"}));
        if (pending_approvals_.empty()) state_ = LaneState::IDLE;
        add(out, ts,
            Error{"codex refused request " + (id ? vendor_json::compact(*id) : std::string()) + ": " +
                  reason.value_or("request refused")});
        return;
    }
    // The results of initialize, turn start and the other requests are ordinary; a message with
    // neither a method nor a result nor an error is not one codex writes.
    if (!message.contains("id") || !message.contains("result")) drop();
}

void CodexDialect::approval_request(const json& message, const std::string& method, const Stamp& ts, Events& out) {
    const json& id = *at(message, {"id"});
    const auto* params = at(message, {"params"});
    std::string item_id;
    if (auto from_params = text_if(at(params, {"itemId"}))) item_id = std::move(*from_params);
    else item_id = text(at(params, {"item", "id"}));
    std::string pattern;
    if (auto command = proposed_command(at(params, {"command"}))) pattern = std::move(*command);
    else if (auto reason = text_if(at(params, {"reason"}))) pattern = std::move(*reason);
    else pattern = method;

    PromptAttachment prompt;
    prompt.kind = PendingKind::permission;
    prompt.request_id = request_id_text(id);
    prompt.answers = approval_answers(params, method);
    prompt.suggestions = vendor_json::value(params);
    prompt.reply_id = id;

    pending_approvals_[prompt.request_id] = item_id;
    state_ = LaneState::BLOCKED;
    add(out, ts, PermissionPrompt{std::move(item_id), std::move(pattern)}, std::move(prompt));
}

void CodexDialect::method(const json& message, const std::string& method, const Stamp& ts, Events& out) {
    const auto* params = at(message, {"params"});
    if (method == "turn/started") {
        state_ = LaneState::WORKING;
    } else if (method == "item/started") {
        item_started(at(params, {"item"}), ts, out);
    } else if (method == "thread/started") {
        apply_thread(at(params, {"thread"}));
        if (auto model = text_if(at(params, {"model"})); model && !model->empty()) model_ = std::move(*model);
        session_start(ts, out);
    } else if (method == "item/completed") {
        item_completed(at(params, {"item"}), ts, out);
    } else if (method == "turn/completed") {
        if (auto failure = text_if(at(params, {"turn", "error", "message"}))) add(out, ts, Error{std::move(*failure)});
        turn_result(ts, turn_status_stop(at(params, {"turn", "status"})), out);
    } else if (method == "thread/status/changed") {
        if (pending_approvals_.empty()) {
            const auto status = text(at(params, {"status", "type"}));
            if (status == "active") state_ = LaneState::WORKING;
            else if (status == "idle") state_ = LaneState::IDLE;
        }
    } else if (method == "item/agentMessage/delta") {
        partial_ = true;
        state_ = LaneState::WORKING;
        add(out, ts, AssistantText{text(at(params, {"delta"}))});
    } else if (method == "item/reasoning/textDelta" || method == "item/reasoning/summaryTextDelta") {
        state_ = LaneState::WORKING;
        add(out, ts, AssistantThinking{text(at(params, {"delta"}))});
    } else if (method == "thread/tokenUsage/updated") {
        if (const auto* last = at(params, {"tokenUsage", "last"})) last_usage_ = read_codex_usage(*last);
    } else if (method == "item/commandExecution/outputDelta" || method == "item/fileChange/outputDelta") {
        const auto found = tool_items_.find(text(at(params, {"itemId"})));
        const auto delta = text_if(at(params, {"delta"}));
        if (found != tool_items_.end() && delta) found->second.output += *delta;
    } else if (method == "mcpServer/startupStatus/updated") {
        if (text(at(params, {"status"})) != "failed") return;
        const auto name = text_if(at(params, {"name"})).value_or("mcp");
        const auto error = text_if(at(params, {"error"}));
        add(out, ts, Error{"mcp server " + name + ": " + (error ? first_line(*error) : std::string("failed to start"))});
    } else if (!expected_type_key(AgentKind::codex, method)) {
        drop();
    }
}

void CodexDialect::item_started(const json* item, const Stamp& ts, Events& out) {
    const auto type = text(at(item, {"type"}));
    std::string tool;
    if (type == "userMessage") {
        state_ = LaneState::WORKING;
        const auto* content = at(item, {"content"});
        std::string said;
        if (content && content->is_string()) said = content->get<std::string>();
        else if (content && content->is_array()) said = vendor_json::joined_texts(*content);
        add(out, ts, UserMessage{std::move(said)});
        return;
    }
    if (type == "commandExecution" || type == "fileChange" || type == "webSearch") {
        tool = type;
    } else if (type == "mcpToolCall") {
        tool = text_if(at(item, {"tool"})).value_or("mcpToolCall");
    } else {
        return;
    }
    const auto id = text(at(item, {"id"}));
    tool_items_[id] = ToolItem{tool, {}};
    state_ = LaneState::WORKING;
    json args = *item;
    args.erase("id");
    args.erase("type");
    add(out, ts, ToolCallProposed{ToolCall{id, std::move(tool), std::move(args)}, true, classify_tool(type)});
}

void CodexDialect::item_completed(const json* item, const Stamp& ts, Events& out) {
    const auto type = text(at(item, {"type"}));
    if (type == "agentMessage") {
        // After deltas, its text already went out.
        if (!partial_) add(out, ts, AssistantText{text(at(item, {"text"}))});
        return;
    }
    if (type == "reasoning" || type == "userMessage") return;
    const auto id = text(at(item, {"id"}));
    const auto found = tool_items_.find(id);
    if (found == tool_items_.end()) {
        // An item the lane never saw start can still have an approval open (the approval came first,
        // or the start was lost): it is settled now, and its result lets the lane stop waiting.
        if (std::erase_if(pending_approvals_, [&](const auto& entry) { return entry.second == id; }) == 0) return;
        if (pending_approvals_.empty() && state_ == LaneState::BLOCKED) state_ = LaneState::WORKING;
        auto name = type == "mcpToolCall" ? text_if(at(item, {"tool"})).value_or(type) : type;
        add(out, ts, ToolResult{id, std::move(name), item_output(item, {}), count(at(item, {"durationMs"}))});
        return;
    }
    ToolItem tool = std::move(found->second);
    tool_items_.erase(found);

    ToolOutput output = item_output(item, std::move(tool.output));
    std::erase_if(pending_approvals_, [&](const auto& entry) { return entry.second == id; });
    if (pending_approvals_.empty() && state_ == LaneState::BLOCKED) state_ = LaneState::WORKING;

    add(out, ts, ToolResult{id, std::move(tool.name), std::move(output), count(at(item, {"durationMs"}))});
}

void CodexDialect::apply_thread(const json* thread) {
    if (!thread || !thread->is_object()) return;
    if (auto id = text_if(at(*thread, {"id"}))) vendor_session_id_ = std::move(*id);
    if (auto model = text_if(at(*thread, {"model"}))) model_ = std::move(*model);
    if (auto cwd = text_if(at(*thread, {"cwd"}))) {
        cwd_ = std::move(*cwd);
    } else if (const auto* environments = at(*thread, {"environments"});
               environments && environments->is_array() && !environments->empty()) {
        if (auto first_cwd = text_if(at(environments->front(), {"cwd"}))) cwd_ = std::move(*first_cwd);
    }
}

void CodexDialect::session_start(const Stamp& ts, Events& out) {
    if (session_started_) return;
    session_started_ = true;
    SessionStart start;
    start.cwd = cwd_;
    add(out, ts, std::move(start));
}

void CodexDialect::turn_result(const Stamp& ts, StopReason stop, Events& out) {
    state_ = pending_approvals_.empty() ? LaneState::IDLE : LaneState::BLOCKED;
    TurnComplete turn;
    turn.stop = stop;
    turn.usage = last_usage_;
    turn.model = model_;
    turn.provider = "openai";
    turn.auth = "subscription";
    add(out, ts, std::move(turn));
}

void CodexDialect::vendor_exited() {
    pending_approvals_.clear();
    if (state_ == LaneState::BLOCKED) state_ = LaneState::IDLE;
}

}  // namespace quon
