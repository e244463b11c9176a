#pragma once
// Session events: what a structured agent lane reports, as 24 variants of one tagged union, and the
// value types nested in them. Plain values with public fields, built directly by their producers;
// RecordEntry.h reads and writes them as event lines.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quon {

// Why a turn or a session stopped. Written as its name ("end_turn", ...).
enum class StopReason : std::uint8_t {
    end_turn,    // the agent ended its turn normally
    max_tokens,  // the output token limit was reached
    tool_use,    // the turn stopped to use a tool
    stop,        // any other stop reason that the vendor reported
    error,       // the turn ended in an error
    cancelled,   // the turn was interrupted or aborted
};

// The risk class of a proposed tool call. Written as its name ("safe", ...). The holder's own lanes
// never assign `destructive`; it arrives only in Drane lines.
enum class ToolTier : std::uint8_t { safe, net, project_write, shell, destructive };

// Names of the enumerations above, as written in event lines.
std::string_view rawValue(StopReason value);
std::string_view rawValue(ToolTier value);
// The value of a name, matched exactly; none for any other text.
template <class E>
std::optional<E> fromRaw(std::string_view name);
template <>
std::optional<StopReason> fromRaw<StopReason>(std::string_view name);
template <>
std::optional<ToolTier> fromRaw<ToolTier>(std::string_view name);

// One tool call that the agent proposes.
struct ToolCall {
    std::string id;        // the vendor's identifier; later events of this call carry it as `id`
    std::string name;      // the tool's name as the vendor gives it ("Bash", "Edit", ...)
    nlohmann::json args;   // the call's arguments as the vendor gave them; null is a value
    bool operator==(const ToolCall&) const = default;
};

// A file's path as the vendor named it: its bytes, which need not be UTF-8. Kept as plain bytes
// rather than a filesystem path, which would link the stream and locale machinery into the holder.
struct FilePath {
    std::string native;
    bool operator==(const FilePath&) const = default;
};

// What a finished tool call returned.
struct ToolOutput {
    std::string content;
    bool is_error = false;
    std::optional<FilePath> locator;    // a file that goes with the output
    std::optional<FilePath> spillover;  // a second file that goes with the output
    bool operator==(const ToolOutput&) const = default;
};

// Token counts of a turn or of a whole session.
struct Usage {
    std::uint64_t input_tokens = 0;
    std::uint64_t output_tokens = 0;
    std::uint64_t cache_read_input_tokens = 0;
    std::uint64_t cache_creation_input_tokens = 0;
    std::uint64_t reasoning_output_tokens = 0;
    bool operator==(const Usage&) const = default;
};

// 0: a session has started.
struct SessionStart {
    std::string cwd;
    std::optional<std::string> parent_session_id;
    std::string drane_version;  // left out of the line when empty
    std::optional<std::string> stale_against;
    bool operator==(const SessionStart&) const = default;
};

// 1: a message of the user to the agent.
struct UserMessage {
    std::string content;
    bool operator==(const UserMessage&) const = default;
};

// 2: a scope of work is proposed.
struct ScopeProposed {
    std::vector<std::string> surface;
    bool operator==(const ScopeProposed&) const = default;
};

// 3: the proposed scope was approved.
struct ScopeApproved {
    std::string by;
    bool operator==(const ScopeApproved&) const = default;
};

// 4: the proposed scope was refused.
struct ScopeDenied {
    std::string by;
    std::string reason;
    bool operator==(const ScopeDenied&) const = default;
};

// 5: the next piece of the agent's reply text as it streams.
struct AssistantText {
    std::string delta;
    bool operator==(const AssistantText&) const = default;
};

// 6: the next piece of the agent's thinking text as it streams.
struct AssistantThinking {
    std::string delta;
    bool operator==(const AssistantThinking&) const = default;
};

// 7: the conversation's context was cut.
struct ContextTruncated {
    std::uint64_t processed = 0;
    std::uint64_t previous = 0;
    bool operator==(const ContextTruncated&) const = default;
};

// 8: a tool result was dropped.
struct ToolResultDropped {
    std::uint64_t appended_chars = 0;
    std::uint64_t volume_before = 0;
    std::uint64_t volume_after = 0;
    bool operator==(const ToolResultDropped&) const = default;
};

// 9: a structured result of the agent: the text of a JSON document, carried as a string.
struct StructuredOutput {
    std::string json;
    bool operator==(const StructuredOutput&) const = default;
};

// 10: a notice about spending (US dollars) or a spending limit.
struct SpendNotice {
    double session_usd = 0.0;
    std::optional<double> limit_usd;
    bool limit_reached = false;
    bool operator==(const SpendNotice&) const = default;
};

// 11: a notice about the use of the conversation's context.
struct ContextNotice {
    std::uint8_t percent = 0;
    std::uint8_t threshold = 0;
    bool operator==(const ContextNotice&) const = default;
};

// 12: something happened in the agent's sandbox (Drane lines only).
struct SandboxEvent {
    std::string kind;
    std::string detail;
    bool operator==(const SandboxEvent&) const = default;
};

// 13: the sandbox set-up that the agent runs under (Drane lines only).
struct SandboxPosture {
    std::string impl;
    bool enforcing = false;
    std::string egress;
    std::string write_scope;
    std::vector<std::string> allow_hosts;
    std::vector<std::string> seed_hosts;
    std::uint64_t configured_host_count = 0;
    std::vector<std::string> allow_writes;
    std::optional<std::string> floor;
    bool floor_met = false;
    std::optional<std::string> refusal;
    std::vector<std::string> skipped_unconfined;  // left out of the line when empty
    std::string sessions_root;
    bool operator==(const SandboxPosture&) const = default;
};

// 14: the agent wants to call a tool.
struct ToolCallProposed {
    ToolCall call;
    bool in_scope = false;
    ToolTier tier = ToolTier::safe;
    bool operator==(const ToolCallProposed&) const = default;
};

// 15: the call was approved (Drane lines only).
struct ToolCallApproved {
    std::string id;
    bool operator==(const ToolCallApproved&) const = default;
};

// 16: the call was denied.
struct ToolCallDenied {
    std::string id;
    std::string reason;
    bool operator==(const ToolCallDenied&) const = default;
};

// 17: a tool call finished.
struct ToolResult {
    std::string id;
    std::string tool;  // empty when the lane does not know it
    ToolOutput output;
    std::uint64_t duration_ms = 0;
    bool operator==(const ToolResult&) const = default;
};

// 18: the agent waits for permission to run a tool call.
struct PermissionPrompt {
    std::string id;
    std::string proposed_pattern;
    bool operator==(const PermissionPrompt&) const = default;
};

// 19: a permission prompt was answered (Drane lines only).
struct PermissionPromptResponse {
    std::string id;
    std::string response;
    std::optional<std::string> pattern;
    bool operator==(const PermissionPromptResponse&) const = default;
};

// 20: a turn of the agent ended.
struct TurnComplete {
    StopReason stop = StopReason::end_turn;
    Usage usage;
    std::string model;
    std::string provider;
    std::optional<std::string> model_requested;
    std::optional<double> cost_usd;
    std::optional<std::string> cost_basis;
    std::optional<std::string> auth;
    bool operator==(const TurnComplete&) const = default;
};

// 21: the vendor session ended.
struct SessionEnd {
    StopReason stop = StopReason::end_turn;
    std::uint32_t total_turns = 0;
    Usage total_usage;
    bool operator==(const SessionEnd&) const = default;
};

// 22: the agent stopped because a budget ran out (Drane lines only).
struct BudgetExhausted {
    std::string reason;
    std::uint32_t turns = 0;
    std::uint64_t elapsed_ms = 0;
    bool operator==(const BudgetExhausted&) const = default;
};

// 23: something failed in the lane or the agent.
struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
};

// A session event. The variant's index is its position in the tag table below.
using AgentEvent = std::variant<SessionStart, UserMessage, ScopeProposed, ScopeApproved, ScopeDenied, AssistantText,
                                AssistantThinking, ContextTruncated, ToolResultDropped, StructuredOutput, SpendNotice,
                                ContextNotice, SandboxEvent, SandboxPosture, ToolCallProposed, ToolCallApproved,
                                ToolCallDenied, ToolResult, PermissionPrompt, PermissionPromptResponse, TurnComplete,
                                SessionEnd, BudgetExhausted, Error>;

// The value of "type" for each variant, by index.
inline constexpr std::array<std::string_view, std::variant_size_v<AgentEvent>> kAgentEventTags = {
    "session_start",     "user_message",         "scope_proposed",  "scope_approved",
    "scope_denied",      "assistant_text",       "assistant_thinking", "context_truncated",
    "tool_result_dropped", "structured_output",  "spend_notice",    "context_notice",
    "sandbox_event",     "sandbox_posture",      "tool_call_proposed", "tool_call_approved",
    "tool_call_denied",  "tool_result",          "permission_prompt", "permission_prompt_response",
    "turn_complete",     "session_end",          "budget_exhausted", "error",
};

// The tag of an event ("user_message", ...).
inline std::string_view event_tag(const AgentEvent& event) { return kAgentEventTags[event.index()]; }

}  // namespace quon
