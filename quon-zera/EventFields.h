/*
 * Describes the event variants and their nested records as constexpr tuples, in which each entry
 * pairs a JSON key with a member pointer and two rules, one for reading and one for writing. The
 * helpers required(), defaulted() and optional() build the entries, and for_each_field() hands
 * them one by one to a visitor. ToolCall, ToolOutput and Usage have tables of their own, so a
 * reader can descend into them by the member's type. The order of a tuple is the order of the
 * visits, so it also decides which of several missing fields is reported first.
 */
#pragma once
// The field tables of the event variants and their nested records: for every field its key, its
// member, how a reader treats it when absent and how a writer puts it down. Shared by the event-line
// reader and writer; not part of the library's interface.
#include <string_view>
#include <tuple>

#include "quon-zera/AgentEvent.h"

namespace quon::event_fields {

// Settles only what a missing key means. How null is taken follows from the member's type in the
// reader: a std::optional becomes none, a JSON member keeps null as its value, and the other types
// refuse it.
enum class Reading : std::uint8_t {
    required,   // absent: the line is rejected
    optional,   // absent or null: none
    defaulted,  // absent: the type's empty value; null is a wrong type
};

// The reader does not look at this rule. A std::optional that is left out and one written as null
// both read back as none.
enum class Writing : std::uint8_t {
    always,           // written every time, also when empty
    omit_when_none,   // left out when none
    null_when_none,   // written as null when none
    omit_when_empty,  // left out when the text or list is empty
};

// The member's type T is part of the field's type, so a visitor picks its overload for strings,
// counts or nested records at compile time. `key` is only a view; the tables give it string
// literals, which live as long as the program.
template <class Record, class T>
struct Field {
    std::string_view key;
    T Record::*member;
    Reading reading;
    Writing writing;
};

// There is no choice of writing here: if such a field were ever left out, the written line would
// be rejected when read back.
template <class Record, class T>
constexpr Field<Record, T> required(std::string_view key, T Record::*member) {
    return {key, member, Reading::required, Writing::always};
}
// Pairing this with omit_when_empty loses nothing, because a missing key reads back as the same
// empty value.
template <class Record, class T>
constexpr Field<Record, T> defaulted(std::string_view key, T Record::*member, Writing writing = Writing::always) {
    return {key, member, Reading::defaulted, writing};
}
// `writing` has no default, so each table entry has to choose between leaving the key out and
// writing null.
template <class Record, class T>
constexpr Field<Record, T> optional(std::string_view key, T Record::*member, Writing writing) {
    return {key, member, Reading::optional, writing};
}

// Short names that keep `Writing::` out of the table entries below.
inline constexpr Writing omit_when_none = Writing::omit_when_none;
inline constexpr Writing null_when_none = Writing::null_when_none;
inline constexpr Writing omit_when_empty = Writing::omit_when_empty;

// Table<Record>::fields lists the record's fields in declaration order.
template <class Record>
struct Table;

// `args` must be present but may be null: its JSON type accepts any value, so only a missing key
// is rejected.
template <>
struct Table<ToolCall> {
    static constexpr auto fields =
        std::make_tuple(required("id", &ToolCall::id), required("name", &ToolCall::name), required("args", &ToolCall::args));
};
// Both paths are written as null when none, so a written output has all four keys; a reader also
// accepts an object without the two paths.
template <>
struct Table<ToolOutput> {
    static constexpr auto fields = std::make_tuple(
        required("content", &ToolOutput::content), required("is_error", &ToolOutput::is_error),
        optional("locator", &ToolOutput::locator, null_when_none),
        optional("spillover", &ToolOutput::spillover, null_when_none));
};
// The zeros in the struct do not stand in for missing counts: a usage object without
// `reasoning_output_tokens` is rejected.
template <>
struct Table<Usage> {
    static constexpr auto fields = std::make_tuple(
        required("input_tokens", &Usage::input_tokens), required("output_tokens", &Usage::output_tokens),
        required("cache_read_input_tokens", &Usage::cache_read_input_tokens),
        required("cache_creation_input_tokens", &Usage::cache_creation_input_tokens),
        required("reasoning_output_tokens", &Usage::reasoning_output_tokens));
};
// Nothing is required, so a session start with none of these keys still reads. An empty `cwd` is
// written as an empty string, while an empty `drane_version` is left out.
template <>
struct Table<SessionStart> {
    static constexpr auto fields = std::make_tuple(
        defaulted("cwd", &SessionStart::cwd),
        optional("parent_session_id", &SessionStart::parent_session_id, omit_when_none),
        defaulted("drane_version", &SessionStart::drane_version, omit_when_empty),
        optional("stale_against", &SessionStart::stale_against, omit_when_none));
};
template <>
struct Table<UserMessage> {
    static constexpr auto fields = std::make_tuple(required("content", &UserMessage::content));
};
// An empty list is accepted; a missing key is not.
template <>
struct Table<ScopeProposed> {
    static constexpr auto fields = std::make_tuple(required("surface", &ScopeProposed::surface));
};
template <>
struct Table<ScopeApproved> {
    static constexpr auto fields = std::make_tuple(required("by", &ScopeApproved::by));
};
template <>
struct Table<ScopeDenied> {
    static constexpr auto fields =
        std::make_tuple(required("by", &ScopeDenied::by), required("reason", &ScopeDenied::reason));
};
template <>
struct Table<AssistantText> {
    static constexpr auto fields = std::make_tuple(required("delta", &AssistantText::delta));
};
template <>
struct Table<AssistantThinking> {
    static constexpr auto fields = std::make_tuple(required("delta", &AssistantThinking::delta));
};
template <>
struct Table<ContextTruncated> {
    static constexpr auto fields = std::make_tuple(required("processed", &ContextTruncated::processed),
                                                   required("previous", &ContextTruncated::previous));
};
template <>
struct Table<ToolResultDropped> {
    static constexpr auto fields = std::make_tuple(required("appended_chars", &ToolResultDropped::appended_chars),
                                                   required("volume_before", &ToolResultDropped::volume_before),
                                                   required("volume_after", &ToolResultDropped::volume_after));
};
// The member is a string, so the document travels as quoted text; a bare JSON object under this
// key is a wrong type.
template <>
struct Table<StructuredOutput> {
    static constexpr auto fields = std::make_tuple(required("json", &StructuredOutput::json));
};
// The amounts may be whole numbers in the line: 5 reads as 5.0.
template <>
struct Table<SpendNotice> {
    static constexpr auto fields = std::make_tuple(required("session_usd", &SpendNotice::session_usd),
                                                   optional("limit_usd", &SpendNotice::limit_usd, null_when_none),
                                                   required("limit_reached", &SpendNotice::limit_reached));
};
// Both members are 8 bits wide, so the reader takes 0 to 255 and rejects 256.
template <>
struct Table<ContextNotice> {
    static constexpr auto fields = std::make_tuple(required("percent", &ContextNotice::percent),
                                                   required("threshold", &ContextNotice::threshold));
};
template <>
struct Table<SandboxEvent> {
    static constexpr auto fields =
        std::make_tuple(required("kind", &SandboxEvent::kind), required("detail", &SandboxEvent::detail));
};
// `floor_met` is required even when `floor` is left out. Of the lists, only `skipped_unconfined`
// may be missing; the others must be there even when empty.
template <>
struct Table<SandboxPosture> {
    static constexpr auto fields = std::make_tuple(
        required("impl", &SandboxPosture::impl), required("enforcing", &SandboxPosture::enforcing),
        required("egress", &SandboxPosture::egress), required("write_scope", &SandboxPosture::write_scope),
        required("allow_hosts", &SandboxPosture::allow_hosts), required("seed_hosts", &SandboxPosture::seed_hosts),
        required("configured_host_count", &SandboxPosture::configured_host_count),
        required("allow_writes", &SandboxPosture::allow_writes),
        optional("floor", &SandboxPosture::floor, omit_when_none), required("floor_met", &SandboxPosture::floor_met),
        optional("refusal", &SandboxPosture::refusal, omit_when_none),
        defaulted("skipped_unconfined", &SandboxPosture::skipped_unconfined, omit_when_empty),
        required("sessions_root", &SandboxPosture::sessions_root));
};
// `call` is read through Table<ToolCall>, so a missing identifier inside it is reported as
// `call.id`.
template <>
struct Table<ToolCallProposed> {
    static constexpr auto fields =
        std::make_tuple(required("call", &ToolCallProposed::call), required("in_scope", &ToolCallProposed::in_scope),
                        required("tier", &ToolCallProposed::tier));
};
template <>
struct Table<ToolCallApproved> {
    static constexpr auto fields = std::make_tuple(required("id", &ToolCallApproved::id));
};
template <>
struct Table<ToolCallDenied> {
    static constexpr auto fields =
        std::make_tuple(required("id", &ToolCallDenied::id), required("reason", &ToolCallDenied::reason));
};
// A missing `tool` reads as empty, and an empty one is written out, since defaulted() writes
// always unless told otherwise.
template <>
struct Table<ToolResult> {
    static constexpr auto fields =
        std::make_tuple(required("id", &ToolResult::id), defaulted("tool", &ToolResult::tool),
                        required("output", &ToolResult::output), required("duration_ms", &ToolResult::duration_ms));
};
template <>
struct Table<PermissionPrompt> {
    static constexpr auto fields = std::make_tuple(required("id", &PermissionPrompt::id),
                                                   required("proposed_pattern", &PermissionPrompt::proposed_pattern));
};
template <>
struct Table<PermissionPromptResponse> {
    static constexpr auto fields =
        std::make_tuple(required("id", &PermissionPromptResponse::id),
                        required("response", &PermissionPromptResponse::response),
                        optional("pattern", &PermissionPromptResponse::pattern, null_when_none));
};
// `model` and `provider` are written even when empty, whereas the four optional fields leave no
// key behind when they are none.
template <>
struct Table<TurnComplete> {
    static constexpr auto fields = std::make_tuple(
        required("stop", &TurnComplete::stop), required("usage", &TurnComplete::usage),
        defaulted("model", &TurnComplete::model), defaulted("provider", &TurnComplete::provider),
        optional("model_requested", &TurnComplete::model_requested, omit_when_none),
        optional("cost_usd", &TurnComplete::cost_usd, omit_when_none),
        optional("cost_basis", &TurnComplete::cost_basis, omit_when_none),
        optional("auth", &TurnComplete::auth, omit_when_none));
};
template <>
struct Table<SessionEnd> {
    static constexpr auto fields =
        std::make_tuple(required("stop", &SessionEnd::stop), required("total_turns", &SessionEnd::total_turns),
                        required("total_usage", &SessionEnd::total_usage));
};
template <>
struct Table<BudgetExhausted> {
    static constexpr auto fields =
        std::make_tuple(required("reason", &BudgetExhausted::reason), required("turns", &BudgetExhausted::turns),
                        required("elapsed_ms", &BudgetExhausted::elapsed_ms));
};
template <>
struct Table<Error> {
    static constexpr auto fields = std::make_tuple(required("message", &Error::message));
};

// Calls visit(field) for every field of Record, in declaration order.
template <class Record, class Visit>
constexpr void for_each_field(Visit&& visit) {
    // The comma fold visits from left to right and cannot stop early, so a visitor that wants only
    // the first hit must keep its own flag. The fields differ in type, so the visitor must be
    // generic.
    std::apply([&](const auto&... field) { (visit(field), ...); }, Table<Record>::fields);
}

// The number of fields of Record.
template <class Record>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Table<Record>::fields)>>;

}  // namespace quon::event_fields
