#pragma once
// The session records of the sessions directory as the command-line verbs see them, and whether the
// holder behind a record still runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quon-zire/common/BootId.h"

namespace quon {

struct ScannedRecord {
    std::string id;      // the file name without ".json", invalid UTF-8 replaced by U+FFFD
    std::string stem;    // the same stem byte for byte, for building the session's other file names
    nlohmann::json record;  // the parsed document, of any JSON type
};

// The parsed record of `text`: one JSON document in valid UTF-8 with nothing but white space around
// it; none for anything else.
std::optional<nlohmann::json> parse_record(std::string_view text);

// The whole text of a regular file; none when it cannot be opened or read.
std::optional<std::string> read_record_file(const std::string& path);

// Every readable record of `dir` ("<id>.json" files), sorted by the bytes of their ids. A missing or
// unreadable directory gives no records; files that cannot be read or parsed are passed over.
std::vector<ScannedRecord> scan_session_records(const std::string& dir);

// Whether the holder process named by the record of session `id` still runs. Within the record's boot
// its process number decides. A record marked with another boot may name a number that has since gone
// to another program, or may carry an older holder's boot time that a step of the wall clock has
// moved: its process is alive only when it is still this session's holder. A process that refuses
// signal 0 (another user's) is not alive.
bool holder_is_alive(const nlohmann::json& record, const CurrentBoot& boot, const std::string& id);

// True when the record was written by a quon-hold holder (its "holder" text says so); the
// application's own holder writes records too, and its sessions are not ours to end or recover.
bool is_quon_holder(const nlohmann::json& record);

// Whether process `pid` exists, takes signal 0 from us and has not ended (a zombie has); false for
// numbers below 2.
bool process_answers(long long pid);

// Whether process `pid` is the holder of session `id`: its command line carries "--id" and the id.
// A recorded process number may since have gone to some other program, which must never be signalled.
bool process_holds_session(long long pid, const std::string& id);

}  // namespace quon
