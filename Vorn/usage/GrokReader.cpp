// Drane's session records: every session folder's record.jsonl, read whole at each collection.
#include <algorithm>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Vorn/usage/UsageReaders.h"
#include "VornCore/usage/GrokUsage.h"

namespace vorn::UsageReaders {

namespace {
constexpr std::uint64_t kRecordCap = 1ull << 30;
}

std::vector<std::string> draneRecordFiles(const UsageSources& sources) {
    const std::string folder = sources.home + "/.drane/sessions";
    auto sessions = FileSystem::list(folder);
    // The listing comes in no particular order; sorted, the sums come out the same on every run.
    std::sort(sessions.begin(), sessions.end());
    std::vector<std::string> files;
    for (const auto& name : sessions) {
        if (name.empty() || name[0] == '.') continue;
        std::string record = folder + "/" + name + "/record.jsonl";
        if (FileSystem::attributes(record)) files.push_back(std::move(record));
    }
    return files;
}

AIUsage::Status grokStatus(const UsageSources& sources, double now) {
    const auto files = draneRecordFiles(sources);
    GrokUsage usage(now);
    for (const auto& file : files)
        if (auto text = readWholeFile(file, kRecordCap)) usage.addRecord(*text);
    return usage.status(!files.empty());
}

}  // namespace vorn::UsageReaders
