#pragma once
// The session record: the holder's JSON description of its session, kept as <id>.json and sent to
// viewers as the status frame.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/holder/HolderState.h"

namespace quon {

inline constexpr int kRecordSchema = 1;

// The state word of a terminal session: "exited", "waiting" (attention), "idle" (no output yet, or
// none for 1.5 s) or "working".
std::string terminal_state_word(const HolderState& state, SteadyTime now);

// The record object of the session as it stands now.
nlohmann::json status_snapshot(const HolderState& state);

// The record's text (compact, keys sorted, no newline).
std::string record_text(const nlohmann::json& record);

// Writes the record through <id>.json.tmp (mode 0600) and a rename. Failures leave the previous record.
void write_session_record(const SessionPaths& paths, const std::string& text);

}  // namespace quon
