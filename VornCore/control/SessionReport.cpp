/*
 * Builds a JSON array with one object per ledger entry, in the order given, and joins in the
 * holder's row found by session id. An absent value is written as null or as an empty string,
 * depending on the key.
 */
#include "VornCore/control/SessionReport.h"

#include <nlohmann/json.hpp>

#include "VornCore/desk/TileProfileCoding.h"
#include "VornCore/text/RawValue.h"

namespace vorn::SessionReport {

namespace {

using json = nlohmann::json;

// Keeps a missing text apart from an empty one by writing null.
json optionalText(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Unlike optionalText, a missing time gives an empty string, so gone_at and lost_in_restart are
// strings in each row.
std::string stamp(const std::optional<double>& at) { return at ? referenceSecondsToIso(*at) : std::string(); }

}  // namespace

json rows(const std::vector<SessionLedger::Entry>& recoverable,
          const std::optional<std::vector<HolderRecovery::Row>>& holderRows) {
    // Made an array at once, because a default json value would be written as null when there are
    // no sessions.
    json out = json::array();
    for (const auto& entry : recoverable) {
        json holder = nullptr;
        if (auto row = HolderRecovery::row(entry.sessionId, holderRows))
            holder = {{"id", row->id},
                      {"lane", row->lane},
                      {"source", optionalText(row->source)},
                      {"lost", std::string(rawValue(row->lost))},
                      {"lost_at", referenceSecondsToIso(row->lostAt)},
                      {"resumable", row->resumable},
                      {"reason", optionalText(row->reason)}};
        out.push_back({{"session_id", entry.sessionId},
                       {"name", entry.name},
                       {"cwd", entry.cwd},
                       {"title", entry.title.value_or("")},
                       {"pid", entry.pid},
                       {"gone_at", stamp(entry.goneAt)},
                       {"last_seen", referenceSecondsToIso(entry.lastSeen)},
                       {"lost_in_restart", stamp(entry.lostInRestart)},
                       {"holder", std::move(holder)}});
    }
    return out;
}

}  // namespace vorn::SessionReport
