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

// What became of one rewrite of the record: whether it is in place, and what stood in the way (a
// temporary that had to be removed first, or why the record could not be written at all).
struct RecordWrite {
    bool written = false;
    std::string problem;
};

// Writes the record through <id>.json.tmp (mode 0600) and a rename. A temporary that is not a regular
// file of this user with a single link (a symbolic link, a directory, a hard link to some other file)
// is removed and the write tried once more, so nothing planted there is followed or overwritten. A
// failure leaves the previous record.
RecordWrite write_session_record(const SessionPaths& paths, const std::string& text);

// Removes what a holder killed during a rewrite may leave: the session's own <id>.json.tmp whatever it
// is, and in the sessions directory every empty *.json.tmp not changed for a minute. Failures are
// ignored.
void remove_stale_record_temporaries(const SessionPaths& paths, const std::string& dir);

}  // namespace quon
