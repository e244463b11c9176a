/*
 * Sorts the scanned records of a sessions directory into running holders and recoverable rows.
 * look_at_records drops a record at the first test it fails, and the order matters: the live
 * holder and socket tests come before the pruning, so files of a session that is still served are
 * not unlinked. recoverable_rows makes the same look, with its socket connections and removals,
 * and keeps only the rows.
 */
#include "quon-zire/cli/RecoverableListing.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "quon-zire/cli/ClientSocket.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/RecoverableRow.h"
#include "quon-zire/common/SessionId.h"

namespace quon {

bool is_listed_session(const ScannedRecord& scanned) {
    return is_session_id(scanned.stem) && record_has_fields(scanned.record);
}

RecordsLook look_at_records(const ListContext& context) {
    RecordsLook look;
    auto& rows = look.rows;
    for (const auto& scanned : scan_session_records(context.dir)) {
        const auto& record = scanned.record;
        if (!is_listed_session(scanned)) continue;
        // Comes first, so a live holder counts as running whatever state its record gives. A
        // record without an integer pid is listed with 0.
        if (holder_is_alive(record, context.boot, scanned.stem)) {
            look.running.push_back({scanned.stem, field_integer(record, "holder_pid").value_or(0)});
            continue;
        }
        // Sessions that ended, and records of other holders, are passed over without being
        // removed.
        if (field_text(record, "state") == "exited" || !is_quon_holder(record)) continue;
        auto row = recoverable_row(scanned.id, record, context.boot);
        // The stem comes from the directory listing itself, so these names stay inside the directory.
        const std::string socket = context.dir + "/" + scanned.stem + ".sock";
        // Something still serving the session's socket holds it, whatever its record says.
        if (socket_answers(socket)) continue;
        // The limit is 1209600 seconds: a session lost exactly that long ago stays, one second
        // more removes it. An unknown or zero time never prunes, and a time ahead of `now` gives a
        // negative age and stays.
        if (auto lost_at = field_time(row, "lost_at");
            lost_at && *lost_at > 0 && context.now - *lost_at > kRecoverableForSeconds) {
            ::unlink((context.dir + "/" + scanned.stem + ".json").c_str());
            ::unlink(socket.c_str());
            continue;
        }
        rows.push_back(std::move(row));
    }
    // Stable, so rows that compare equal, such as two crashes within the same second, keep the
    // order of the scan.
    std::stable_sort(rows.begin(), rows.end(), compare_recoverable_rows);
    return look;
}

std::vector<nlohmann::json> recoverable_rows(const ListContext& context) { return look_at_records(context).rows; }

double wall_clock_now() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives 0 and not a negative time.
    return std::max(0.0, std::chrono::duration<double>(since_epoch).count());
}

}  // namespace quon
