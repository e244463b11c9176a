#include "Vorn/agenttile/SubagentRuns.h"

#include <atomic>
#include <mutex>
#include <set>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/ReadOnlyFile.h"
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
// What the session transcripts told of subagents without a meta file, by subagent transcript path:
// the meta of the call that started one (kept once found, so a call that has long left the tail the
// refresh reads still describes its subagent), and the subagents whose whole session was searched
// in vain, with the meta they have meanwhile (the tail alone is looked at again for those: their
// call's result may still come).
std::map<std::string, Subagents::Meta>& toldMetas() {
    static std::map<std::string, Subagents::Meta> m;
    return m;
}
std::map<std::string, Subagents::Meta>& searchedInVain() {
    static std::map<std::string, Subagents::Meta> m;
    return m;
}
std::atomic<std::size_t> parsed{0};
std::atomic<std::size_t> searched{0};

// A subagent's meta as its session tells it without reading more than the tail: none when only a
// search of the whole session can tell.
std::optional<Subagents::Meta> toldMeta(const std::string& path, const std::string& id, std::string_view sessionTail) {
    {
        std::lock_guard<std::mutex> guard(lock());
        if (auto it = toldMetas().find(path); it != toldMetas().end()) return it->second;
    }
    if (auto meta = SubagentFiles::metaFromSession(id, sessionTail)) {
        std::lock_guard<std::mutex> guard(lock());
        toldMetas()[path] = *meta;
        return meta;
    }
    std::lock_guard<std::mutex> guard(lock());
    if (auto it = searchedInVain().find(path); it != searchedInVain().end()) return it->second;
    return std::nullopt;
}

// The meta of a subagent that no call of its session describes: the defaults, and for a teammate of
// an agent team the description its own first row gives (the call that spawned a teammate names no
// agent id). Only the first row is read, however long the transcript.
Subagents::Meta untoldMeta(const std::string& path, const std::string& id) {
    Subagents::Meta meta = Subagents::meta(id, "{}").value_or(Subagents::Meta{});
    auto file = ReadOnlyFile::at(path);
    if (!file || !file->isRegular()) return meta;
    std::string head;
    file->readAt(0, 256u << 10, head);
    if (auto summary = SubagentFiles::teammateSummary(std::string_view(head).substr(0, head.find('\n'))))
        meta.description = *summary;
    return meta;
}

// The lines of the whole session transcript that can tell these subagents' calls, read in pieces.
std::string callLines(const std::string& transcript, const std::vector<std::string>& ids) {
    SubagentFiles::CallLines lines(ids);
    auto file = ReadOnlyFile::at(transcript);
    if (!file || !file->isRegular()) return {};
    ++searched;
    std::string piece;
    for (std::uint64_t offset = 0;;) {
        piece.clear();
        const std::size_t n = file->readAt(offset, 1u << 20, piece);
        if (n == 0) break;
        offset += n;
        lines.feed(piece);
    }
    return lines.finish();
}

// The runs' metas, by id: a meta file's, else the session's call's, else the defaults. None
// when a cached-only pass would have to search the whole session.
std::optional<std::vector<std::pair<std::string, Subagents::Meta>>> metas(const std::string& transcript,
                                                                          const std::string& folder, bool cachedOnly,
                                                                          std::string_view sessionTail) {
    std::vector<std::pair<std::string, std::optional<Subagents::Meta>>> found;
    std::vector<std::string> unsettled;
    for (const auto& id : SubagentFiles::ids(FileSystem::list(folder))) {
        const std::string path = folder + "/agent-" + id + ".jsonl";
        if (auto text = readWholeFile(folder + "/agent-" + id + ".meta.json", 1u << 20)) {
            // A meta file that does not parse leaves the subagent out.
            if (auto meta = Subagents::meta(id, *text)) found.emplace_back(id, meta);
            continue;
        }
        if (!FileSystem::size(path)) continue;
        auto meta = toldMeta(path, id, sessionTail);
        if (!meta && cachedOnly) return std::nullopt;
        if (!meta) unsettled.push_back(id);
        found.emplace_back(id, meta);
    }
    if (!unsettled.empty()) {
        const std::string lines = callLines(transcript, unsettled);
        for (auto& [id, meta] : found) {
            if (meta) continue;
            const std::string path = folder + "/agent-" + id + ".jsonl";
            meta = SubagentFiles::metaFromSession(id, lines);
            if (!meta) {
                meta = untoldMeta(path, id);
                std::lock_guard<std::mutex> guard(lock());
                searchedInVain()[path] = *meta;
                continue;
            }
            std::lock_guard<std::mutex> guard(lock());
            toldMetas()[path] = *meta;
        }
    }
    std::vector<std::pair<std::string, Subagents::Meta>> out;
    for (auto& [id, meta] : found)
        if (meta) out.emplace_back(id, std::move(*meta));
    return out;
}

// Forgets, of what a map holds by path, the paths under `prefix` that are not in `seen`.
template <typename ByPath>
void forgetGone(ByPath& byPath, const std::string& prefix, const std::set<std::string>& seen) {
    for (auto it = byPath.lower_bound(prefix); it != byPath.end() && UnicodeText::startsWith(it->first, prefix);)
        it = seen.count(it->first) ? std::next(it) : byPath.erase(it);
}

}  // namespace

std::optional<Runs> read(const std::string& transcript, bool cachedOnly, std::string_view sessionTail) {
    Runs result;
    auto folder = SubagentFiles::folder(transcript);
    if (!folder) return result;
    auto described = metas(transcript, *folder, cachedOnly, sessionTail);
    if (!described) return std::nullopt;
    std::set<std::string> seen;
    for (const auto& [id, meta] : *described) {
        const std::string path = *folder + "/agent-" + id + ".jsonl";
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
                it->second.run.meta == meta) {
                result[id] = it->second.run;
                continue;
            }
        }
        if (cachedOnly) return std::nullopt;
        const std::string tail = TranscriptTailFile::read(path, 5'000, 4'000'000, 524'288).value_or("");
        fresh.run = Subagents::run(meta, tail);
        ++parsed;
        result[id] = fresh.run;
        std::lock_guard<std::mutex> guard(lock());
        cache()[path] = std::move(fresh);
    }
    if (!cachedOnly) {
        std::lock_guard<std::mutex> guard(lock());
        const std::string prefix = *folder + "/";
        forgetGone(cache(), prefix, seen);
        forgetGone(toldMetas(), prefix, seen);
        forgetGone(searchedInVain(), prefix, seen);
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
std::size_t sessionSearches() { return searched.load(); }

void resetForTesting() {
    std::lock_guard<std::mutex> guard(lock());
    cache().clear();
    toldMetas().clear();
    searchedInVain().clear();
    parsed = 0;
    searched = 0;
}

}  // namespace vorn::SubagentRuns
