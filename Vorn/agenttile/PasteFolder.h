#pragma once
// The pastes folder of the agent tile's prompt field (~/Library/Caches/Vorn/pastes) and its upkeep:
// saved pastes older than the retention are deleted at launch and every 24 hours after.
#include <chrono>
#include <cstdint>
#include <string>

#include "Platform/core/RunLoop.h"
#include "VornCore/agenttile/PasteCache.h"

namespace vorn::PasteFolder {

inline constexpr double pruneIntervalSeconds = 24 * 3600;

// The folder, created with its parents when missing (a failure is ignored).
std::string path();
// Deletes the expired saved pastes of `dir`; answers how many deletions succeeded. Every file-system
// error is swallowed; other entries are never touched.
std::int64_t prune(const std::string& dir, std::chrono::seconds keep, std::chrono::system_clock::time_point now);
// Prunes the folder now and every 24 h on `loop`, logging "pastes: removed <n> older than 7 days" when n > 0.
void startPruning(RunLoop& loop);

}  // namespace vorn::PasteFolder
