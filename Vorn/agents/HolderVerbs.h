#pragma once
// Runs the holder program's one-shot recovery verbs and reads their answers. Each call blocks until the
// program ends (or its time-out runs out), so callers run it on a serial queue, never the main thread.
// The program is started from an argument vector; no shell ever sees a session identifier.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/HolderRecovery.h"

namespace vorn::HolderVerbs {

inline constexpr double kListTimeout = 10;
inline constexpr double kRecoverTimeout = 60;

// The rows of `list --recoverable --json`, or absent when this program has no recovery verbs (or
// could not be run).
std::optional<std::vector<HolderRecovery::Row>> listRecoverable(const std::string& program);
// The first answer that one of the candidate programs gives, in order; when none has the recovery
// verbs, logs that recovery works from the ledger alone and answers absent.
std::optional<std::vector<HolderRecovery::Row>> listRecoverable(const std::vector<std::string>& candidates);

// `recover <id> [--fresh]` and `dismiss <id>`. An id that is not a holder session identifier is
// refused without running anything.
enum class RecoverMode { resume, fresh };
HolderRecovery::Outcome recover(const std::string& program, const std::string& id, RecoverMode mode);
HolderRecovery::Outcome dismiss(const std::string& program, const std::string& id);

}  // namespace vorn::HolderVerbs
