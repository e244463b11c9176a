/*
 * Reads each Drane line back into an event, derives the lane state from the event's type and emits
 * the event again. `read_drane_event` tries the line in up to two shapes; if neither is accepted
 * the line is dropped and nothing else changes. The session id is updated before `emit`, which
 * stamps the event with it. The open prompt's id outlives later messages, until an approval, a
 * denial, a prompt response or the end of the process clears it.
 */
#include "quon-zire/translators/DraneDialect.h"

#include <utility>

#include "quon-zera/JsonReader.h"
#include "quon-zire/translators/VendorJson.h"

namespace quon {
namespace {

struct ReadEvent {
    RecordEntry entry;
    bool enveloped = false;  // "v" present and not 0: the line's own time stamp and session count
};

bool is_envelope_key(const std::string& key) { return key == "v" || key == "ts" || key == "session_id"; }

// The line as an event line whose envelope members are all optional ("v" 0 when missing), or else as
// a bare event (the tag and the event's members, the envelope ignored).
std::optional<ReadEvent> read_drane_event(std::string_view line) {
    const auto document = read_json(line);
    // An empty object stops here; inserting a member below would leave it with a trailing comma,
    // `{"v":0,}`.
    if (!document || document->type != JsonNode::Type::object || document->members.empty()) return std::nullopt;
    bool has_v = false;
    for (const auto& member : document->members) has_v = has_v || member.key == "v";

    if (has_v) {
        if (auto entry = parse_record_entry(line)) return ReadEvent{std::move(*entry), entry->v != 0};
    } else {
        // Give the event line reader the "v" it requires; the rest of the text is read as it stands.
        const auto open = line.find('{');
        // For example `{"type":"x"}` becomes `{"v":0,"type":"x"}`. The document is known to be an
        // object, so only whitespace can stand before this first brace.
        std::string with_v(line.substr(0, open + 1));
        with_v += "\"v\":0,";
        with_v += line.substr(open + 1);
        if (auto entry = parse_record_entry(with_v)) return ReadEvent{std::move(*entry), false};
    }

    std::string bare = "{\"v\":0";
    for (const auto& member : document->members) {
        // "v" is already written above, and an envelope member that made the first attempt fail
        // must not spoil this one as well.
        if (is_envelope_key(member.key)) continue;
        bare += ',';
        // The key goes through the JSON writer too, so that quotes and backslashes in it are
        // escaped again.
        bare += vendor_json::compact(nlohmann::json(member.key));
        bare += ':';
        bare += vendor_json::compact(member.value.to_json());
    }
    bare += '}';
    if (auto entry = parse_record_entry(bare)) return ReadEvent{std::move(*entry), false};
    return std::nullopt;
}

}  // namespace

DraneDialect::DraneDialect(std::string placeholder_id) : vendor_session_id_(std::move(placeholder_id)) {}

void DraneDialect::translate_value(std::string_view line, const nlohmann::json&, Events& out) {
    auto read = read_drane_event(line);
    if (!read) {
        drop();
        return;
    }
    // Stays empty for a line without an envelope of its own, and `emit` then uses the present
    // time.
    std::optional<std::string> ts;
    if (read->enveloped) {
        if (!read->entry.session_id.empty()) vendor_session_id_ = read->entry.session_id;
        ts = std::move(read->entry.ts);
    }
    AgentEvent& event = read->entry.event;

    std::optional<PromptAttachment> prompt;
    if (std::holds_alternative<UserMessage>(event) || std::holds_alternative<AssistantText>(event) ||
        std::holds_alternative<AssistantThinking>(event) || std::holds_alternative<ToolCallProposed>(event)) {
        state_ = LaneState::WORKING;
    } else if (std::holds_alternative<ToolCallApproved>(event) || std::holds_alternative<ToolCallDenied>(event) ||
               std::holds_alternative<PermissionPromptResponse>(event)) {
        state_ = LaneState::WORKING;
        // Any answer closes the open prompt; its id is not compared with the pending one.
        pending_request_.reset();
    } else if (const auto* asked = std::get_if<PermissionPrompt>(&event)) {
        state_ = LaneState::BLOCKED;
        pending_request_ = asked->id;
        prompt.emplace();
        prompt->kind = PendingKind::permission;
        prompt->request_id = asked->id;
        prompt->answers = {"approve", "deny", "always_tool", "always_pattern", "cancel_turn"};
        prompt->suggestions = nlohmann::json{{"proposed_pattern", asked->proposed_pattern}};
    } else if (std::holds_alternative<TurnComplete>(event)) {
        // A turn can complete while a prompt is still unanswered, even after later text had set
        // WORKING; the lane then goes back to BLOCKED.
        state_ = pending_request_ ? LaneState::BLOCKED : LaneState::IDLE;
    } else if (std::holds_alternative<SessionEnd>(event) || std::holds_alternative<Error>(event)) {
        state_ = LaneState::EXITED;
    }
    // Must come last: `event` and `asked` point into `read`, and this moves the event out.
    emit(out, std::move(ts), std::move(event), std::move(prompt));
}

void DraneDialect::vendor_exited() {
    pending_request_.reset();
    // Only BLOCKED changes; an EXITED or WORKING lane keeps its state.
    if (state_ == LaneState::BLOCKED) state_ = LaneState::IDLE;
}

}  // namespace quon
