#pragma once
// The text of an event line as a lane emits it: the entry's object plus the keys the lane adds
// ("source", "pending" when a prompt waits for an answer, "seq"), written by the canonical writer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quon-zera/RecordEntry.h"

namespace quon {

// What a waiting prompt asks for.
enum class PendingKind : std::uint8_t { question, permission };

std::string_view rawValue(PendingKind value);

// A prompt that now waits for an answer, handed over together with an event.
struct PendingPrompt {
    PendingKind kind = PendingKind::question;
    std::string request_id;
    std::vector<std::string> answers;
    std::vector<std::string> options;  // left out of the line when empty
    nlohmann::json suggestions;        // left out of the line when null
    bool operator==(const PendingPrompt&) const = default;
};

// The keys a lane adds to each line it emits. The reader ignores them.
struct LaneKeys {
    std::string source;                    // the lane's agent kind: "claude", "codex", "grok" or "drane"
    std::optional<PendingPrompt> pending;  // the prompt waiting with this event, if any
    std::uint64_t seq = 0;                 // 1 for the lane's first line, one more for each further line
};

struct EventLine {
    std::string text;     // the compact JSON text, without a line terminator
    bool lossy = false;   // part of the entry could not be written exactly (see `problem`)
    std::string problem;  // what was written lossily, for the log
};

// Writes the line of `entry` with the lane's keys. Never loses the event: a path that is not UTF-8
// is written with U+FFFD in place of its ill-formed bytes, and JSON values nested deeper than a line
// may hold are cut at that depth (their innermost containers become null); `lossy` then says so.
EventLine write_event_line(const RecordEntry& entry, const LaneKeys& keys);

}  // namespace quon
