#pragma once
// Loads and saves the session ledger at ~/Library/Application Support/Vorn/session-ledger.json.
// Main thread only, like the ledger itself.
#include <string>

#include "VornCore/agents/SessionLedger.h"

namespace vorn {

class SessionLedgerStore {
public:
    static std::string path();

    // The ledger in the file; empty when there is none. A file that cannot be read whole is moved
    // aside (beside it, with ".bad" and a number when needed) with a warning in the log, and the
    // entries that could be read are kept, so the next save loses no recovery history.
    SessionLedger load();

    // Writes the ledger whole under a temporary name and renames it into place, creating the folder
    // (0700) when the holder has not made it yet. A failure is logged once until a save succeeds
    // again; the ledger in memory is unchanged either way.
    bool save(const SessionLedger& ledger);

private:
    bool failureLogged_ = false;
};

}  // namespace vorn
