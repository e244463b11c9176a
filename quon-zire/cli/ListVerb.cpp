#include "quon-zire/cli/ListVerb.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "quon-zire/common/BootId.h"
#include "quon-zire/common/SessionId.h"
#include "quon-zire/common/SessionsDir.h"
#include "quon-zire/cli/ClientSocket.h"
#include "quon-zire/cli/ListEntry.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/RecordScan.h"
#include "quon-zire/cli/RecoverableRow.h"

namespace quon {
namespace {

// Only session ids name sessions: other files kept in the folder (such as claude's empty MCP
// configuration) are not listed, whatever they hold.
bool is_listed_session(const ScannedRecord& scanned) {
    return is_session_id(scanned.stem) && record_has_fields(scanned.record);
}

std::string listing(const nlohmann::json& items, bool json, std::string (*line)(const nlohmann::json&)) {
    if (json) return machine_answer(items);
    std::string out;
    for (const auto& item : items) out += line(item);
    return out;
}

VerbOutcome plain_listing(const ListContext& context, bool orphans, bool json) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& scanned : scan_session_records(context.dir)) {
        if (!is_listed_session(scanned)) continue;
        auto entry = list_entry(scanned.id, scanned.record, holder_is_alive(scanned.record, context.boot, scanned.stem));
        if (orphans && !is_orphan_entry(entry)) continue;
        entries.push_back(std::move(entry));
    }
    return {exit_code::ok, listing(entries, json, list_line), ""};
}

VerbOutcome recoverable_listing(const ListContext& context, bool json) {
    std::vector<nlohmann::json> rows;
    for (const auto& scanned : scan_session_records(context.dir)) {
        const auto& record = scanned.record;
        if (!is_listed_session(scanned) || holder_is_alive(record, context.boot, scanned.stem)) continue;
        if (field_text(record, "state") == "exited" || !is_quon_holder(record)) continue;
        auto row = recoverable_row(scanned.id, record, context.boot);
        // The stem comes from the directory listing itself, so these names stay inside the directory.
        const std::string socket = context.dir + "/" + scanned.stem + ".sock";
        // Something still serving the session's socket holds it, whatever its record says.
        if (socket_answers(socket)) continue;
        if (auto lost_at = field_time(row, "lost_at");
            lost_at && *lost_at > 0 && context.now - *lost_at > kRecoverableForSeconds) {
            ::unlink((context.dir + "/" + scanned.stem + ".json").c_str());
            ::unlink(socket.c_str());
            continue;
        }
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), compare_recoverable_rows);
    return {exit_code::ok, listing(nlohmann::json(rows), json, recoverable_line), ""};
}

double wall_clock_now() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::max(0.0, std::chrono::duration<double>(since_epoch).count());
}

}  // namespace

VerbOutcome run_list(const std::vector<std::string>& args, const ListContext& context) {
    bool json = false, recoverable = false, orphans = false;
    for (const auto& arg : args) {
        if (arg == "--json") json = true;
        else if (arg == "--recoverable") recoverable = true;
        else if (arg == "--orphans") orphans = true;
        else return failure("list: unknown argument " + arg, exit_code::usage);
    }
    if (recoverable) return recoverable_listing(context, json);
    return plain_listing(context, orphans, json);
}

void verb_list(const std::vector<std::string>& args) {
    finish(run_list(args, {sessions_dir(), current_boot(), wall_clock_now()}));
}

}  // namespace quon
