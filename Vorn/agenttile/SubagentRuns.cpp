#include "Vorn/agenttile/SubagentRuns.h"

#include <atomic>
#include <mutex>
#include <set>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Vorn/agents/TranscriptTailFile.h"
#include "VornCore/agenttile/SubagentFiles.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::SubagentRuns {

namespace {

struct Entry {
    std::uint64_t size = 0;
    std::optional<std::chrono::system_clock::time_point> time;
    Subagents::Run run;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::map<std::string, Entry>& cache() {
    static std::map<std::string, Entry> c;
    return c;
}
std::atomic<std::size_t> parsed{0};

}  // namespace

std::optional<Runs> read(const std::string& transcript, bool cachedOnly, std::string_view sessionTail) {
    Runs result;
    auto folder = SubagentFiles::folder(transcript);
    if (!folder) return result;
    std::set<std::string> seen;
    for (const auto& id : SubagentFiles::ids(FileSystem::list(*folder))) {
        const std::string path = *folder + "/agent-" + id + ".jsonl";
        std::optional<Subagents::Meta> meta;
        if (auto text = readWholeFile(*folder + "/agent-" + id + ".meta.json", 1u << 20)) {
            meta = Subagents::meta(id, *text);
            if (!meta) continue;  // a meta file that does not parse leaves the subagent out
        } else if (!FileSystem::size(path)) {
            continue;
        } else {
            meta = SubagentFiles::metaFromSession(id, sessionTail);
            if (!meta) meta = Subagents::meta(id, "{}");
        }
        Entry fresh;
        if (auto attributes = FileSystem::attributes(path)) {
            fresh.size = FileSystem::size(path).value_or(0);
            fresh.time = attributes->modified;
        }
        seen.insert(path);
        {
            std::lock_guard<std::mutex> guard(lock());
            auto it = cache().find(path);
            if (it != cache().end() && it->second.size == fresh.size && it->second.time == fresh.time &&
                it->second.run.meta == *meta) {
                result[id] = it->second.run;
                continue;
            }
        }
        if (cachedOnly) return std::nullopt;
        const std::string tail = TranscriptTailFile::read(path, 5'000, 4'000'000, 524'288).value_or("");
        fresh.run = Subagents::run(*meta, tail);
        ++parsed;
        result[id] = fresh.run;
        std::lock_guard<std::mutex> guard(lock());
        cache()[path] = std::move(fresh);
    }
    if (!cachedOnly) {
        std::lock_guard<std::mutex> guard(lock());
        const std::string prefix = *folder + "/";
        for (auto it = cache().lower_bound(prefix); it != cache().end() && UnicodeText::startsWith(it->first, prefix);)
            it = seen.count(it->first) ? std::next(it) : cache().erase(it);
    }
    return result;
}

std::uint64_t signature(const std::string& transcript) {
    auto folder = SubagentFiles::folder(transcript);
    if (!folder) return 0;
    std::uint64_t sum = 0;
    for (const auto& name : FileSystem::list(*folder))
        if (UnicodeText::endsWith(name, ".jsonl")) sum += FileSystem::size(*folder + "/" + name).value_or(0);
    return sum;
}

std::size_t parses() { return parsed.load(); }

void resetForTesting() {
    std::lock_guard<std::mutex> guard(lock());
    cache().clear();
    parsed = 0;
}

}  // namespace vorn::SubagentRuns
