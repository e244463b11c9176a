/*
 * Hands a verb the record of a session only once its holder has been found gone; a failed check
 * prints a JSON error and ends the process, so a return means that they all passed.
 */
#include "quon-zire/cli/LostSession.h"

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"
#include "quon-zire/common/BootId.h"
#include "quon-zire/cli/ClientSocket.h"
#include "quon-zire/cli/RecordScan.h"
#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {

nlohmann::json load_record_status(const std::string& id) {
    auto record = require_record(id);
    // Only the presence of the member is tested: a holder_pid that is not an integer passes here
    // and then counts as no live process.
    if (!record.is_object() || !record.contains("holder_pid"))
        print_json_and_exit({{"error", "no_such_session"}, {"id", utf8_lossy(id)}, {"ok", false}},
                            exit_code::no_such_session);
    // A holder still serving the session's socket is alive, whatever its record says of its process.
    if (holder_is_alive(record, current_boot(), id) ||
        (is_quon_holder(record) && socket_answers(verb_session_paths(id)->socket)))
        print_json_and_exit({{"error", "refused"}, {"id", id}, {"ok", false}, {"reason", "holder_alive"}},
                            exit_code::refused);
    return record;
}

}  // namespace quon
