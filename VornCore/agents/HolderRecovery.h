#pragma once
// Reads the holder program's answers about lost sessions (`list --recoverable --json`, `recover`,
// `dismiss`) and joins them with the session ledger into the recovery offer. No state, no I/O.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/agents/SessionLedger.h"
#include "VornCore/text/RawValue.h"

namespace vorn::HolderRecovery {

// Ledger times count from 2001-01-01 UTC; the holder's from 1970-01-01 UTC.
inline constexpr double kReferenceDateUnix = 978'307'200;

// A ledger key that begins with this names a session only the holder knows; the rest is its `id`.
inline constexpr std::string_view zirePrefix = "zire:";

// Why the holder lost a session.
enum class Lost { restart, crash, unknown };
inline constexpr RawCase<Lost> kLostCases[]{
    {Lost::restart, "restart"}, {Lost::crash, "crash"}, {Lost::unknown, "unknown"}};
constexpr std::span<const RawCase<Lost>> rawCases(Lost) { return kLostCases; }

struct Row {
    std::string id;  // always 1 to 16 hexadecimal digits
    std::optional<std::string> crew;
    std::string cwd;
    std::string lane;
    std::optional<std::string> source;
    std::optional<std::string> agentSessionId;  // never empty; always a well-formed session identifier
    std::vector<std::string> command;
    Lost lost = Lost::unknown;
    double lostAt = 0;  // seconds since 2001-01-01 UTC
    std::optional<std::string> model;
    std::optional<std::string> mode;
    std::optional<std::string> effort;
    bool dismissed = false;
    bool resumable = false;
    std::optional<std::string> reason;
    std::optional<std::string> holder;

    Row dismissedCopy() const;
    bool operator==(const Row&) const = default;
};

struct Outcome {
    enum class Kind { recovered, dismissed, cannotResume, failed, cwdMissing, noSuchSession, holderAlive, noAnswer };
    Kind kind = Kind::failed;
    std::string newId;                   // recovered
    bool resumed = false;                // recovered
    std::optional<std::string> already;  // dismissed
    std::optional<std::string> reason;   // cannotResume
    int32_t code = 0;                    // failed
    std::optional<std::string> detail;   // failed

    static Outcome recovered(std::string newId, bool resumed);
    static Outcome dismissed(std::optional<std::string> already);
    static Outcome cannotResume(std::optional<std::string> reason);
    static Outcome failed(int32_t code, std::optional<std::string> detail);
    static Outcome of(Kind kind);

    // The one-line text shown to the user.
    std::string line() const;
    bool operator==(const Outcome&) const = default;
};

// The rows of a `list --recoverable --json` answer; absent when the holder has no recovery verbs.
std::optional<std::vector<Row>> rows(std::string_view standardOutput);
// The same rows from the answer's document already parsed (the holder's records read in process).
std::optional<std::vector<Row>> rowsOfList(const nlohmann::json& doc);
std::vector<Row> offered(const std::vector<Row>& rows);
std::vector<Row> lostInRestart(const std::vector<Row>& rows);
std::map<std::string, Row> byAgentSession(const std::vector<Row>& rows);
std::optional<Row> row(const std::string& ledgerKey, const std::optional<std::vector<Row>>& rows);

struct Offer {
    std::vector<SessionLedger::Entry> all;
    std::vector<SessionLedger::Entry> restart;
};

// Joins the ledger's recoverable entries with the holder's rows. `driving` holds the agent session
// identifiers that a live session runs right now: a holder row of one of those is never offered.
Offer merge(const std::vector<SessionLedger::Entry>& recoverable, const std::vector<SessionLedger::Entry>& ledgerRestart,
            const std::optional<std::vector<Row>>& rows, double now, double window,
            const std::set<std::string>& driving = {});

// The label of a session only the holder knows, from its working folder ("SHOP · INTENT 12").
std::string folderLabel(std::string_view cwd);

// What a `recover` or `dismiss` run came to.
Outcome outcome(int32_t exitCode, std::string_view standardOutput);

}  // namespace vorn::HolderRecovery
