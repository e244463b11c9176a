#pragma once
// Session event lines: one RecordEntry (an envelope around one AgentEvent) as the compact JSON
// object of one line. The envelope's keys "v", "ts" and "session_id" stand beside the event's tag
// "type" and its fields.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "quon-zera/AgentEvent.h"
#include "quon-zera/Result.h"

namespace quon {

// The format version of the lines the holder builds.
inline constexpr std::uint32_t kRecordFormatVersion = 2;

struct RecordEntry {
    std::uint32_t v = kRecordFormatVersion;  // format version of the line
    std::string ts;                          // time stamp, as format_timestamp writes it
    std::string session_id;                  // the session the event belongs to
    AgentEvent event;
    bool operator==(const RecordEntry&) const = default;
};

// An entry of the current format for `session_id`, stamped `ts` or, when none is given, now.
RecordEntry new_record_entry(std::string session_id, std::optional<std::string> ts, AgentEvent event);

// The UTC time stamp of `seconds` since 1970-01-01T00:00:00Z and `milliseconds` (0 to 999; larger
// values count as 999), as "2000-02-29T00:00:00.005Z". The year has at least four digits.
std::string format_timestamp(std::int64_t seconds, std::uint32_t milliseconds);

// The entry as one JSON object: "v", "ts", "session_id", "type" and the event's fields, each by its
// writing rule (left out, null or always written). Fails, naming the field, when a path is not
// well-formed UTF-8 or when `args` nests deeper than a line may; write_event_line still writes such
// an entry, lossily.
Result<nlohmann::json, std::string> write_record_entry(const RecordEntry& entry);

// Reads one event line: one JSON object with nothing but white space around it. "v" is required,
// "ts" and "session_id" default to empty, "type" is a tag or a variant index; the event's fields
// follow their reading rules, other keys ("source", "seq", "pending" among them) are ignored, and a
// key met twice rejects the line. Returns the whole entry or an error naming the first problem.
Result<RecordEntry, std::string> parse_record_entry(std::string_view line);

}  // namespace quon
