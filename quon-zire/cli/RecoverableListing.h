#pragma once
// The sessions of a sessions directory that lost their holder and can be recovered: the rows of
// `list --recoverable`, which the application also reads in its own process (through the records
// library) rather than running the verb.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/cli/RecordScan.h"
#include "quon-zire/common/BootId.h"

namespace quon {

// A lost session whose holder was last seen longer ago than this is pruned by the recoverable listing.
inline constexpr double kRecoverableForSeconds = 14 * 24 * 3600;

// What one listing looks at.
struct ListContext {
    std::string dir;              // the sessions directory
    CurrentBoot boot;             // the running boot
    double now = 0;               // wall clock, seconds since the Unix epoch
};

// Whether a scanned record names a session: a session id with the record's fields. Other files kept
// in the folder (such as claude's empty MCP configuration) are not sessions, whatever they hold.
bool is_listed_session(const ScannedRecord& scanned);

// A session whose holder runs: its file stem and the holder's process.
struct RunningHolder {
    std::string stem;
    long long pid = 0;
};

// What one look at the records finds: the recoverable rows in listing order, and the sessions whose
// holder still runs (whose end is what makes them recoverable).
struct RecordsLook {
    std::vector<nlohmann::json> rows;
    std::vector<RunningHolder> running;
};

// One look at the records. Removes the record and socket of sessions lost more than 14 days ago.
// Connects to the socket of every session whose holder seems gone (up to half a second each), so it is
// not for a thread that must not wait.
RecordsLook look_at_records(const ListContext& context);

// The recoverable rows of `look_at_records`.
std::vector<nlohmann::json> recoverable_rows(const ListContext& context);

// The wall clock in seconds since the Unix epoch, as the listings compare it with records.
double wall_clock_now();

}  // namespace quon
