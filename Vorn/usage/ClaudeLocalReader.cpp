// The claude agent's transcripts of the last week, walked below the projects folder of the agent's own
// folder (`CLAUDE_CONFIG_DIR`, else ~/.claude; hidden folders included, links not followed) and
// passed over on their modification time alone when older.
#include <chrono>
#include <functional>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Vorn/usage/UsageReaders.h"
#include "VornCore/usage/ClaudeLocal.h"

namespace vorn::UsageReaders {

namespace {

// A transcript larger than this is not read (the agent starts a new one long before).
constexpr std::uint64_t kTranscriptCap = 1ull << 30;

double seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

void walk(const std::string& folder, int depth, const std::function<void(const std::string&, double)>& file) {
    if (depth > 32) return;
    for (const auto& name : FileSystem::list(folder)) {
        const std::string path = folder + "/" + name;
        auto attributes = FileSystem::attributes(path);
        if (!attributes) continue;
        if (attributes->regular) {
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".jsonl") == 0) file(path, seconds(attributes->modified));
        } else if (!readLink(path)) {
            walk(path, depth + 1, file);
        }
    }
}

}  // namespace

AIUsage::Status claudeLocalStatus(const UsageSources& sources, double now, std::optional<double> fiveHourCap,
                                  std::optional<double> weeklyCap, const std::optional<std::string>& liveNote) {
    const std::string root = sources.claudeFolder() + "/projects";
    if (!FileSystem::isDirectory(root)) {
        const std::string shown = sources.claudeConfig.empty() ? "~/.claude/projects" : root;
        return AIUsage::Status::notDetected(AIUsage::Provider::claude, "no Claude Code transcripts at " + shown);
    }
    ClaudeLocal estimate(now);
    const double weekStart = now - 604'800;
    walk(root, 0, [&](const std::string& path, double modified) {
        if (modified < weekStart) return;
        auto text = readWholeFile(path, kTranscriptCap, FollowLinks::no);
        if (text) estimate.addTranscript(*text);
    });
    return estimate.status(fiveHourCap, weeklyCap, liveNote);
}

}  // namespace vorn::UsageReaders
