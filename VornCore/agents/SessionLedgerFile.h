#pragma once
// The session ledger's file form: {"entries":{"<id>":{…}}}, compact JSON, points in time as seconds
// since 2001-01-01 UTC, absent optionals left out.
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/agents/SessionLedger.h"

namespace vorn::SessionLedgerFile {

std::string encode(const SessionLedger& ledger);

struct Reading {
    SessionLedger ledger;               // every entry that could be read
    std::vector<std::string> problems;  // what could not be; empty for a sound file
    bool sound() const { return problems.empty(); }
};

// Reads what it can: an entry that breaks the form is left out (and named in `problems`), and a file
// cut short keeps the entries that were written whole before the cut.
Reading decode(std::string_view text);

}  // namespace vorn::SessionLedgerFile
