/*
 * Parses the words after `list`, gathers the matching rows and returns them as one outcome, which
 * verb_list hands to `finish`. Both kinds of listing share one formatter, which either emits the
 * whole JSON array or joins the text lines. Directory, boot and time arrive through the context,
 * so run_list looks up none of them itself.
 */
#include "quon-zire/cli/ListVerb.h"

#include <nlohmann/json.hpp>

#include "quon-zire/common/BootId.h"
#include "quon-zire/common/SessionsDir.h"
#include "quon-zire/cli/ListEntry.h"
#include "quon-zire/cli/RecordScan.h"
#include "quon-zire/cli/RecoverableRow.h"

namespace quon {
namespace {

// Nothing is put between the rows, so `line` has to supply its own line feed; without rows the
// text is empty.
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
        // The liveness check gets the stem and not the id: an id with replaced bytes would not
        // match the holder's command line.
        auto entry = list_entry(scanned.id, scanned.record, holder_is_alive(scanned.record, context.boot, scanned.stem));
        if (orphans && !is_orphan_entry(entry)) continue;
        entries.push_back(std::move(entry));
    }
    return {exit_code::ok, listing(entries, json, list_line), ""};
}

VerbOutcome recoverable_listing(const ListContext& context, bool json) {
    return {exit_code::ok, listing(nlohmann::json(recoverable_rows(context)), json, recoverable_line), ""};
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
    // The recoverable listing takes precedence, so --orphans given with it has no effect.
    if (recoverable) return recoverable_listing(context, json);
    return plain_listing(context, orphans, json);
}

void verb_list(const std::vector<std::string>& args) {
    finish(run_list(args, {sessions_dir(), current_boot(), wall_clock_now()}));
}

}  // namespace quon
