/*
 * Turns claude's stream of JSON lines into agent events while tracking whether the lane is
 * working, blocked or idle. Each line first updates the session id, then goes by its type to one
 * handler, which appends events and adjusts the state. Permission requests are remembered by
 * request id together with their tool use, so that a control response, a tool result or a denial
 * can settle them. Tool names, the model and the running cost are also carried from line to line,
 * because later lines refer back to them or leave them out. When the process ends, vendor_exited
 * must run before lines of the next one are translated.
 */
#include "quon-zire/translators/ClaudeDialect.h"

#include <cmath>
#include <utility>

#include "quon-zire/translators/ToolClassification.h"
#include "quon-zire/translators/VendorJson.h"

namespace quon {
namespace {

using nlohmann::json;
using vendor_json::at;
using vendor_json::count;
using vendor_json::flag;
using vendor_json::text;
using vendor_json::text_if;

// User-side text with either prefix does not start work, so it leaves the lane state alone. A
// message with such text still becomes an event.
constexpr std::string_view kInterrupted = "[Request interrupted";
constexpr std::string_view kLocalCommand = "<local-command-";

bool starts_with(const json* value, std::string_view prefix) {
    return value && value->is_string() && value->get_ref<const std::string&>().starts_with(prefix);
}

// The option labels of the first question of an AskUserQuestion input.
std::vector<std::string> first_question_labels(const json* questions) {
    std::vector<std::string> labels;
    // A missing or misshapen question gives an empty list rather than a failure, and an option
    // without a label is skipped, so the result can be shorter than the options sent.
    if (!questions || !questions->is_array() || questions->empty()) return labels;
    const auto* options = at(questions->front(), {"options"});
    if (!options || !options->is_array()) return labels;
    for (const auto& option : *options) {
        if (auto label = text_if(at(option, {"label"}))) labels.push_back(std::move(*label));
    }
    return labels;
}

}  // namespace

void ClaudeDialect::add(Events& out, const std::optional<std::string>& ts, AgentEvent event,
                        std::optional<PromptAttachment> prompt) const {
    emit(out, ts, std::move(event), std::move(prompt));
}

// Only a line of a type the dialect does not know counts as dropped: the many lines of known types
// that give no event (block starts and stops, input deltas, hook lines, settled requests) are claude's
// ordinary output, and counting them would hide the lines that are really lost.
void ClaudeDialect::translate_value(std::string_view, const json& object, Events& out) {
    // Valid JSON that is not an object, such as a bare number or array, has no type to go by and
    // counts as dropped.
    if (!object.is_object()) {
        drop();
        return;
    }
    // Before any event of the line is built, so that the line's own events carry the new identifier.
    if (auto id = text_if(at(object, {"session_id"})); id && !id->empty()) vendor_session_id_ = std::move(*id);
    const auto ts = text_if(at(object, {"timestamp"}));

    const auto type = text(at(object, {"type"}));
    if (type == "stream_event") stream_event(object, ts, out);
    else if (type == "control_request") control_request(object, ts, out);
    else if (type == "control_response") control_response(object);
    else if (type == "rate_limit_event") rate_limit_event(object, ts, out);
    else if (type == "user") user(object, ts, out);
    else if (type == "system") system(object, ts, out);
    else if (type == "result") out.push_back(turn_result(object, ts));
    else if (type == "assistant") assistant(object, ts, out);
    else if (object.contains("duration_api_ms")) out.push_back(turn_result(object, ts));
    else drop();
}

void ClaudeDialect::stream_event(const json& line, const std::optional<std::string>& ts, Events& out) {
    const auto* event = at(line, {"event"});
    if (text(at(event, {"type"})) == "content_block_delta") {
        // Set by any delta, even one that gives no event. From then on assistant() skips whole
        // text and thinking blocks, which would otherwise be shown twice.
        partial_ = true;
        const auto* delta = at(event, {"delta"});
        const auto delta_type = text(at(delta, {"type"}));
        if (delta_type == "thinking_delta") {
            add(out, ts, AssistantThinking{text(at(delta, {"thinking"}))});
            state_ = LaneState::WORKING;
            return;
        }
        if (delta_type == "text_delta") {
            add(out, ts, AssistantText{text(at(delta, {"text"}))});
            state_ = LaneState::WORKING;
            return;
        }
        // Nothing is lost here: the finished tool call, with its complete input, is taken from the
        // assistant line.
        if (delta_type == "input_json_delta" || delta_type == "signature_delta" || delta_type == "citations_delta")
            return;
        drop();
        return;
    }
    // The framing of a streamed message carries nothing the lane shows. An event type outside this
    // list counts as dropped, so a new one becomes noticeable.
    static constexpr std::string_view kQuiet[] = {"message_start", "message_delta", "message_stop",
                                                  "content_block_start", "content_block_stop"};
    const auto event_type = text(at(event, {"type"}));
    for (const auto quiet : kQuiet)
        if (event_type == quiet) return;
    drop();
}

void ClaudeDialect::control_request(const json& line, const std::optional<std::string>& ts, Events& out) {
    const auto* request = at(line, {"request"});
    // Permission to use a tool is the one kind of control request handled; others are counted as
    // dropped and do not block the lane.
    if (text(at(request, {"subtype"})) != "can_use_tool") {
        drop();
        return;
    }
    const auto request_id = text(at(line, {"request_id"}));
    const auto tool_use_id = text(at(request, {"tool_use_id"}));
    const auto tool_name = text(at(request, {"tool_name"}));

    const bool question = tool_name == "AskUserQuestion";
    // For a question this is the whole tool input, for a permission the list of suggested rules.
    // Either way it travels with the prompt as its suggestions.
    json examined = vendor_json::value(at(request, {question ? "input" : "permission_suggestions"}));
    std::vector<std::string> options = question ? first_question_labels(at(request, {"input", "questions"}))
                                                : std::vector<std::string>{};
    // The first suggestion in compact form describes the request. Without suggestions the tool
    // name stands in, and so it does for a question, whose input is normally an object and not an
    // array. This must be worked out before examined is moved into the prompt below.
    const std::string pattern =
        examined.is_array() && !examined.empty() ? vendor_json::compact(examined.front()) : tool_name;

    PromptAttachment prompt;
    prompt.kind = question ? PendingKind::question : PendingKind::permission;
    prompt.request_id = request_id;
    prompt.answers = {"allow", "deny"};
    prompt.options = std::move(options);
    prompt.suggestions = std::move(examined);

    // Keyed by request id because a control response names only that; the tool use id is stored as
    // the value because tool results and denials name only the tool use.
    pending_requests_[request_id] = tool_use_id;
    state_ = LaneState::BLOCKED;
    add(out, ts, PermissionPrompt{tool_use_id, pattern}, std::move(prompt));
}

void ClaudeDialect::control_response(const json& line) {
    // An id that is not pending erases nothing and leaves the state as it was.
    const auto request_id = text(at(line, {"response", "request_id"}));
    // A control response is never an event, even when it settles a request.
    if (pending_requests_.erase(request_id) > 0) state_ = LaneState::WORKING;
}

void ClaudeDialect::rate_limit_event(const json& line, const std::optional<std::string>& ts, Events& out) {
    const auto* status = at(line, {"rate_limit_info", "status"});
    const auto word = text_if(status);
    // Only a plain "allowed" is silent. "allowed_warning" gives a notice with the last field
    // false; any other status, or none at all, gives one with it true.
    if (word == "allowed") return;
    add(out, ts, SpendNotice{0.0, std::nullopt, word != "allowed_warning"});
}

void ClaudeDialect::user(const json& line, const std::optional<std::string>& ts, Events& out) {
    // Lines claude writes on the user's side itself (expanded commands and skills, the compaction
    // summary) are nobody's prompt: the transcript view shows none of them as one either.
    if (flag(at(line, {"isMeta"})) || flag(at(line, {"isCompactSummary"}))) return;
    const auto* content = at(line, {"message", "content"});
    // Content comes in two shapes: a plain string is one message, while an array may mix text
    // pieces and tool results, each giving its own event.
    if (content && content->is_string()) {
        if (!starts_with(content, kLocalCommand) && !starts_with(content, kInterrupted)) state_ = LaneState::WORKING;
        add(out, ts, UserMessage{content->get<std::string>()});
        return;
    }
    if (!content || !content->is_array()) return;
    for (const auto& element : *content) {
        if (!element.is_object()) continue;
        const auto type = text(at(element, {"type"}));
        if (type == "text") {
            const auto* piece = at(element, {"text"});
            if (!starts_with(piece, kInterrupted)) state_ = LaneState::WORKING;
            add(out, ts, UserMessage{text(piece)});
        } else if (type == "tool_result") {
            const auto id = text(at(element, {"tool_use_id"}));
            // A result names its call only by id, so the name comes from the tool_use seen
            // earlier. For an id never seen, the event carries an empty name.
            const auto name = tool_names_.find(id);
            ToolOutput output;
            const auto* result = at(element, {"content"});
            // Content that is neither a string nor an array leaves the output text at its default,
            // and the result is still reported.
            if (result && result->is_string()) output.content = result->get<std::string>();
            else if (result && result->is_array()) output.content = vendor_json::joined_texts(*result);
            output.is_error = flag(at(element, {"is_error"}));
            add(out, ts, ToolResult{id, name == tool_names_.end() ? std::string() : name->second, std::move(output), 0});
            // A result shows that the tool's permission request has been dealt with, even if no
            // control response for it was seen. Two requests may be open at once: with A and B
            // pending, the result for A leaves the lane blocked until B is settled too.
            forget_requests_for(id);
            if (pending_requests_.empty() && state_ == LaneState::BLOCKED) state_ = LaneState::WORKING;
        }
    }
}

void ClaudeDialect::system(const json& line, const std::optional<std::string>& ts, Events& out) {
    const auto subtype = text(at(line, {"subtype"}));
    if (subtype == "init") {
        model_ = text(at(line, {"model"}));
        // The session id was already taken from this same line, so the pair describes the session
        // being announced. A repeated init with the same id and directory only refreshes the
        // model; a change of either one gives a new start event.
        auto started = std::make_pair(vendor_session_id_, text(at(line, {"cwd"})));
        if (started_ == started) return;
        SessionStart start;
        // Copied before the pair is moved into started_ on the next line; the other order would
        // leave the directory unspecified.
        start.cwd = started.second;
        started_ = std::move(started);
        add(out, ts, std::move(start));
    } else if (subtype == "permission_denied") {
        const auto id = text(at(line, {"tool_use_id"}));
        forget_requests_for(id);
        add(out, ts, ToolCallDenied{id, text(at(line, {"message"}))});
    }
}

void ClaudeDialect::assistant(const json& line, const std::optional<std::string>& ts, Events& out) {
    const auto* message = at(line, {"message"});
    // Kept for the turn's result, which reports this model instead of reading one from its own
    // line.
    if (auto model = text_if(at(message, {"model"}))) model_ = std::move(*model);
    const auto* content = at(message, {"content"});
    if (!content || !content->is_array()) return;
    for (const auto& element : *content) {
        const auto type = text(at(element, {"type"}));
        // Whole blocks are used only while no delta has been seen. Tool calls below have no such
        // condition, since the deltas never produce them.
        if (type == "thinking" && !partial_) {
            add(out, ts, AssistantThinking{text(at(element, {"thinking"}))});
            state_ = LaneState::WORKING;
        } else if (type == "text" && !partial_) {
            add(out, ts, AssistantText{text(at(element, {"text"}))});
            state_ = LaneState::WORKING;
        } else if (type == "tool_use") {
            const auto id = text(at(element, {"id"}));
            const auto name = text(at(element, {"name"}));
            // Recorded so that the tool result, which arrives on a later user line, can be given
            // its name.
            tool_names_[id] = name;
            const auto tier = classify_tool(name);
            add(out, ts, ToolCallProposed{ToolCall{id, name, vendor_json::value(at(element, {"input"}))}, true, tier});
            state_ = LaneState::WORKING;
        }
    }
    // With partial messages on, a message of only text and thinking repeats what the deltas sent.
}

// Builds the closing event of a turn from the usage, stop reason and cost on the line, together
// with the model remembered from earlier lines. It returns the event instead of appending it, and
// settles the lane state on the way.
TranslatedEvent ClaudeDialect::turn_result(const json& line, const std::optional<std::string>& ts) {
    const auto* usage = at(line, {"usage"});
    TurnComplete turn;
    turn.usage.input_tokens = count(at(usage, {"input_tokens"}));
    turn.usage.output_tokens = count(at(usage, {"output_tokens"}));
    turn.usage.cache_read_input_tokens = count(at(usage, {"cache_read_input_tokens"}));
    turn.usage.cache_creation_input_tokens = count(at(usage, {"cache_creation_input_tokens"}));
    turn.usage.reasoning_output_tokens = count(at(usage, {"output_tokens_details", "thinking_tokens"}));

    const auto* stop_reason = at(line, {"stop_reason"});
    // An aborted turn counts as cancelled even when the line is also flagged as an error. The
    // error flag decides only when no stop reason is given; otherwise the stop reason is used.
    if (starts_with(at(line, {"terminal_reason"}), "aborted")) turn.stop = StopReason::cancelled;
    else if (flag(at(line, {"is_error"})) && (!stop_reason || stop_reason->is_null())) turn.stop = StopReason::error;
    else turn.stop = vendor_json::stop_reason(stop_reason);

    turn.model = model_;
    turn.provider = "anthropic";
    // "total_cost_usd" is the running total of the process: the turn's own cost is its growth since the
    // process's previous result. A total that shrank belongs to a new process.
    if (const auto total = vendor_json::number(at(line, {"total_cost_usd"}))) {
        // Totals of 0.10 and then 0.25 give turns costing 0.10 and 0.15. If the next total is
        // 0.04, it is smaller than the last one and is taken whole.
        double own = *total;
        if (total_cost_ && *total >= *total_cost_) own = *total - *total_cost_;
        // The difference of two decimal totals is not itself a short decimal: keep it to 1e-10 dollars.
        turn.cost_usd = std::round(own * 1e10) / 1e10;
        turn.cost_basis = "vendor_reported";
        // Stored only when the line has a total, so a result without one leaves the base for the
        // next difference unchanged.
        total_cost_ = *total;
    }
    turn.auth = "subscription";

    // The end of a turn makes the lane idle unless a permission request is still open.
    state_ = pending_requests_.empty() ? LaneState::IDLE : LaneState::BLOCKED;
    return translated_event(AgentKind::claude, vendor_session_id_, ts, std::move(turn));
}

void ClaudeDialect::forget_requests_for(const std::string& tool_use_id) {
    // Matches by value, since the map is keyed by request id, and so removes every request made
    // for this tool use.
    std::erase_if(pending_requests_, [&](const auto& entry) { return entry.second == tool_use_id; });
}

// Clears what belonged to the ended process. If the old total stayed, a new process whose first
// total was higher would be charged only the difference: after 0.10, a first total of 0.12 would
// count as 0.02.
void ClaudeDialect::vendor_exited() {
    pending_requests_.clear();
    total_cost_.reset();  // the next process counts its cost from zero
    // Nobody is left to receive an answer, so a blocked lane becomes idle; other states are kept.
    if (state_ == LaneState::BLOCKED) state_ = LaneState::IDLE;
}

}  // namespace quon
