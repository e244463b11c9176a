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

// The recoverable rows in listing order. Removes the record and socket of sessions lost more than
// 14 days ago. Connects to the socket of every session whose holder seems gone (up to half a second
// each), so it is not for a thread that must not wait.
std::vector<nlohmann::json> recoverable_rows(const ListContext& context);

// The wall clock in seconds since the Unix epoch, as the listings compare it with records.
double wall_clock_now();

}  // namespace quon
