#pragma once
// The usage meters' readers of the vendors' own files, each giving one provider's status (never a
// failure: what could not be read becomes a not-detected status with its reason). They run on the
// usage service's queue and read the files below `sources.home`.
#include <optional>
#include <string>
#include <vector>

#include "Vorn/usage/UsageSources.h"
#include "VornCore/usage/AIUsage.h"

namespace vorn::UsageReaders {

// The claude agent's transcripts of the last week (~/.claude/projects/**/*.jsonl).
AIUsage::Status claudeLocalStatus(const UsageSources& sources, double now, std::optional<double> fiveHourCap,
                                  std::optional<double> weeklyCap, const std::optional<std::string>& liveNote);
// Drane's session records (~/.drane/sessions/*/record.jsonl), their xAI turns.
std::vector<std::string> draneRecordFiles(const UsageSources& sources);
AIUsage::Status grokStatus(const UsageSources& sources, double now);
// The Antigravity IDE's state store: its credit balance.
std::optional<std::string> antigravityStore(const UsageSources& sources);
std::optional<std::string> readItemTable(const std::string& path, const std::string& key);
AIUsage::Status agyStatus(const UsageSources& sources, double now);

}  // namespace vorn::UsageReaders
