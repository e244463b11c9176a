/*
 * Leads from the id a user typed to the session's paths and record. require_record goes through
 * verb_session_paths before it reads a file, and ends the process when there is no readable
 * record.
 */
#include "quon-zire/cli/VerbSession.h"

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"
#include "quon-zire/common/SessionsDir.h"
#include "quon-zire/cli/RecordScan.h"
#include "quon-zire/cli/VerbOutcome.h"

namespace quon {

std::optional<SessionPaths> verb_session_paths(const std::string& id) {
    auto paths = session_paths(sessions_dir(), id);
    if (!paths) return std::nullopt;
    return *paths;
}

std::string not_a_session_message(const std::string& id) {
    // The id may be any bytes from the command line, so it is made valid UTF-8 before it is shown.
    return "no session " + utf8_lossy(id) + " (a session id is 1 to 16 hexadecimal digits)";
}

nlohmann::json require_record(const std::string& id) {
    // Ends the process, so the code after each call may dereference what was just tested.
    auto no_such_session = [&] {
        print_json_and_exit({{"error", "no_such_session"}, {"id", utf8_lossy(id)}, {"ok", false}},
                            exit_code::no_such_session);
    };
    auto paths = verb_session_paths(id);
    if (!paths) no_such_session();
    auto text = read_record_file(paths->record);
    // Text that is not UTF-8 counts as no session, while valid text that does not parse gives null
    // below.
    if (!text || !is_valid_utf8(*text)) no_such_session();
    return parse_record(*text).value_or(nullptr);
}

}  // namespace quon
