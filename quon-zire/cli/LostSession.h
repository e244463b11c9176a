#pragma once
// The record of a session whose holder is gone, as `dismiss` and `recover` need it.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// The record of session `id` when its holder no longer runs. Otherwise ends the process:
// "no_such_session" (exit 2) when the id names no session, the record is unreadable or has no
// `holder_pid`; "refused" with reason "holder_alive" (exit 3) when its holder still runs.
nlohmann::json load_record_status(const std::string& id);

}  // namespace quon
