/*
 * Reads the ledger from one JSON file and writes it back whole. Loading always yields a ledger:
 * empty when the file is missing or unreadable, and holding whatever could be decoded when the
 * text is damaged. Saving tells the caller of a failure by its result and the log by a flag.
 */
#include "Vorn/agents/SessionLedgerStore.h"

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/SessionLedgerFile.h"

namespace vorn {

std::string SessionLedgerStore::path() { return Paths::join(Paths::appSupport(), "session-ledger.json"); }

SessionLedger SessionLedgerStore::load() {
    const std::string file = path();
    if (!Paths::exists(file)) return {};
    auto text = readWholeFile(file);
    if (!text) {
        Log::warn("session ledger: cannot read " + file + ": " + text.error());
        return {};
    }
    auto reading = SessionLedgerFile::decode(*text);
    if (reading.sound()) return std::move(reading.ledger);
    // A name beside the file that no earlier bad file holds.
    std::string aside = FileSystem::unusedName(file + ".bad");
    auto move = FileSystem::move(file, aside);
    std::string moved = move ? "moved it to " + aside : "could not move it aside (" + move.error() + ")";
    // Needs an unsound reading to list at least one problem. With three problems the log shows the
    // first and "(and 2 more)".
    std::string first = reading.problems.front();
    if (reading.problems.size() > 1) first += " (and " + std::to_string(reading.problems.size() - 1) + " more)";
    Log::warn("session ledger: " + file + " is damaged: " + first + "; kept " +
              std::to_string(reading.ledger.entries.size()) + " entries, " + moved);
    return std::move(reading.ledger);
}

bool SessionLedgerStore::save(const SessionLedger& ledger) {
    AtomicWriteOptions options;
    options.mode = 0600;
    options.createParents = 0700;
    auto written = writeFileAtomically(path(), SessionLedgerFile::encode(ledger), options);
    // Success clears the flag, so a later failure is news again; without this the second outage
    // would pass unlogged.
    if (written) {
        failureLogged_ = false;
        return true;
    }
    if (!failureLogged_) {
        Log::warn("session ledger: cannot save: " + written.error());
        failureLogged_ = true;
    }
    return false;
}

}  // namespace vorn
