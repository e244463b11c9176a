#pragma once
// The `sessions` report: one object per recoverable agent session, from its ledger entry and the
// holder's row for it (null when the holder knows none). Dates are ISO-8601 in UTC, whole seconds.
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/agents/HolderRecovery.h"
#include "VornCore/agents/SessionLedger.h"

namespace vorn::SessionReport {

nlohmann::json rows(const std::vector<SessionLedger::Entry>& recoverable,
                    const std::optional<std::vector<HolderRecovery::Row>>& holderRows);

}  // namespace vorn::SessionReport
