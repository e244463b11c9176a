// The board's agent list: every live agent of the agent CLI's session files joined with the terminal
// tile that holds it, its memory, a digest of its transcript (re-read only when the file changed),
// its open question, background tasks and declaration; named and sorted. Also the feed of one
// transcript and the file tail both read.
#include <algorithm>
#include <set>

#include "Platform/files/AtomicFile.h"
#include "Vorn/agents/LiveSessionFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agents/TranscriptTailFile.h"
#include "Vorn/bridge/AgentStates.h"
#include "Vorn/bridge/BackgroundTasks.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/text/IcuString.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn {
namespace {

constexpr uint64_t kDigestBytes = 262'144;
constexpr uint64_t kFeedBytes = 524'288;
constexpr uint64_t kTitleHeadBytes = 65'536;

struct Held {
    std::string id;
    std::string crew;
};

std::map<int64_t, Held> holderMap(const DeskAgents& side) {
    std::map<int64_t, Held> out;
    for (const auto& [id, tile] : side.holders->terms) {
        // A tile just reattached has not had its holder's first status yet: the record file on disk
        // names the same agent, so the crew name holds from the first look on.
        const auto& live = tile->record();
        int64_t pid = live.is_object() ? JsonPick::integral(live, "pid").value_or(0) : 0;
        if (pid == 0)
            if (auto stored = LaneLink::record(id); stored && stored->is_object())
                pid = JsonPick::integral(*stored, "pid").value_or(0);
        if (pid != 0) out.emplace(pid, Held{id, tile->crew});
    }
    return out;
}

}  // namespace

std::optional<std::string> LiveAgents::tail(const std::string& path, uint64_t bytes) {
    auto file = ReadOnlyFile::at(path);
    if (!file) return std::nullopt;
    const uint64_t size = file->size().value_or(0);
    std::string out;
    file->readAt(size > bytes ? size - bytes : 0, static_cast<size_t>(bytes), out);
    // A character cut at the start of the tail becomes one replacement character.
    return IcuString::toUtf8(IcuString::fromUtf8(out));
}

std::optional<LiveAgents::TranscriptSummary> LiveAgents::transcriptSummary(const std::string& path) {
    auto attributes = FileSystem::attributes(path);
    auto size = FileSystem::size(path);
    if (!attributes || !size) {
        transcriptCache.erase(path);
        return std::nullopt;
    }
    if (auto it = transcriptCache.find(path);
        it != transcriptCache.end() && it->second.size == *size && it->second.mtime == attributes->modified)
        return it->second;
    auto text = tail(path, kDigestBytes);
    if (!text) return std::nullopt;
    // A long transcript's summary rows lie at its top, beyond the tail: its first lines are read too.
    const auto head = AgentStream::shownRows(TranscriptTailFile::head(path, kDigestBytes, kTitleHeadBytes));
    TranscriptSummary digest{*size, attributes->modified, *text, ContextGauge::fromTranscriptTail(*text),
                             AgentFeed::title(head, AgentStream::shownRows(*text))};
    transcriptCache[path] = digest;
    return digest;
}

std::vector<AgentFeed::Entry> LiveAgents::feedEntries(const std::string& path) {
    auto attributes = FileSystem::attributes(path);
    auto size = FileSystem::size(path);
    if (!attributes || !size) return {};
    if (feedCache && feedCache->path == path && feedCache->size == *size && feedCache->mtime == attributes->modified)
        return feedCache->entries;
    auto text = tail(path, kFeedBytes);
    std::vector<AgentFeed::Entry> entries;
    if (text) entries = AgentFeed::entriesFromRows(AgentStream::shownRows(*text), 80).entries;
    feedCache = FeedCache{path, *size, attributes->modified, entries};
    return entries;
}

std::vector<BridgeAgent> LiveAgents::bridgeAgents() {
    const std::string home = Paths::home();
    const std::string folder = home + "/.claude/sessions";
    const auto held = holderMap(side);
    std::vector<BridgeAgent> rows;
    for (const auto& name : FileSystem::list(folder)) {
        auto record = liveSessionFile(folder, name);
        if (!record || record->desktopSession()) continue;
        BridgeAgent row;
        row.record = *record;
        if (auto h = held.find(record->pid); h != held.end()) {
            row.crew = h->second.crew;
            row.holderID = h->second.id;
        }
        row.rssMB = static_cast<int64_t>(TermTile::treeRSS(record->pid) / 1'048'576);
        if (auto path = record->transcriptPath(home))
            if (auto digest = transcriptSummary(*path)) {
                row.ctx = digest->ctx;
                row.title = digest->title;
                if (record->status == "waiting") row.pending = AgentFeed::pending(digest->text);
            }
        rows.push_back(std::move(row));
    }
    // Keep one digest per listed transcript: the cache follows the rows, not every file ever read.
    std::set<std::string> listed;
    for (const auto& r : rows)
        if (auto path = r.record.transcriptPath(home)) listed.insert(*path);
    std::erase_if(transcriptCache, [&](const auto& entry) { return !listed.count(entry.first); });

    std::set<int64_t> pids;
    for (const auto& r : rows) pids.insert(r.record.pid);
    const auto tasks = BackgroundTasks::shared().scan(pids);
    auto& states = AgentStates::shared();
    std::vector<AgentRecord::Agent> naming;
    std::map<int64_t, std::string> fixed;
    for (auto& r : rows) {
        if (auto t = tasks.find(r.record.pid); t != tasks.end()) r.bg = t->second;
        r.declared = states.get(r.record.sessionId);
        if (r.crew) fixed[r.record.pid] = UnicodeText::upper(*r.crew);
        naming.push_back({r.record.pid, AgentRecord::projectName(r.record.cwd), r.record.startedAt});
    }
    const auto names = AgentRecord::numbered(naming, fixed);
    for (auto& r : rows) {
        auto n = names.find(r.record.pid);
        r.name = n != names.end() ? n->second : AgentRecord::projectName(r.record.cwd);
    }
    // A strict weak order: crews first, then WORKING, then the latest start; ties keep the listing.
    std::stable_sort(rows.begin(), rows.end(), [](const BridgeAgent& a, const BridgeAgent& b) {
        const bool ca = a.crew.has_value(), cb = b.crew.has_value();
        if (ca != cb) return ca;
        const bool wa = a.state() == "WORKING", wb = b.state() == "WORKING";
        if (wa != wb) return wa;
        return a.record.startedAt.value_or(Date::min()) > b.record.startedAt.value_or(Date::min());
    });
    return rows;
}

}  // namespace vorn
