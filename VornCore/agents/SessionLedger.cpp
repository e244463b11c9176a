/*
 * Tracks agent sessions by identifier from one tick to the next and picks out those worth offering
 * again. Each update refreshes the entries of live sessions and stamps the missing ones with
 * goneAt; the marking calls then set flags that recoverable filters on. All of them share the
 * entries map, and times come in from the caller, so no clock is read here.
 */
#include "VornCore/agents/SessionLedger.h"

#include <algorithm>
#include <set>

#include "VornCore/agents/SessionIds.h"
#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::vector<std::string> SessionLedger::update(const std::vector<Live>& live, double now,
                                               std::optional<double> bootedAt) {
    std::set<std::string> seen;
    for (const Live& l : live) {
        if (!SessionIds::isAgentSessionId(l.sessionId)) continue;
        seen.insert(l.sessionId);
        auto [it, made] = entries.try_emplace(l.sessionId);
        Entry& e = it->second;
        if (made) {
            e.sessionId = l.sessionId;
            e.firstSeen = now;
        }
        e.cwd = l.cwd;
        e.name = l.name;
        e.pid = l.pid;
        e.lastSeen = now;
        if (l.title) e.title = l.title;
        // A session seen again is live, so all traces of an earlier end are wiped, including a
        // mark set by markEnded or dismiss.
        e.goneAt.reset();
        e.lostInRestart.reset();
        e.endedCleanly = false;
        e.dismissed = false;
    }
    std::vector<std::string> gone;
    for (auto& [key, e] : entries) {
        if (e.goneAt || seen.count(key)) continue;
        // Not seen since the computer started means lost with the restart, and the last sighting
        // is the best known end. With a boot at 1000, an entry last seen at 900 gets goneAt 900;
        // one last seen at 1005 gets the present time.
        if (bootedAt && e.lastSeen < *bootedAt) {
            e.goneAt = e.lastSeen;
            e.lostInRestart = *bootedAt;
        } else {
            e.goneAt = now;
        }
        gone.push_back(key);
    }
    return gone;
}

void SessionLedger::markEnded(const std::string& sessionId) {
    if (auto it = entries.find(sessionId); it != entries.end()) it->second.endedCleanly = true;
}

// An identifier that has no entry falls through to the search by process, where the most recently
// seen live entry wins.
void SessionLedger::markEndedSession(const std::optional<std::string>& sessionId, int64_t pid) {
    if (sessionId && entries.count(*sessionId)) {
        markEnded(*sessionId);
        return;
    }
    Entry* pick = nullptr;
    for (auto& [key, e] : entries)
        if (!e.goneAt && e.pid == pid && (!pick || e.lastSeen > pick->lastSeen)) pick = &e;
    if (pick) pick->endedCleanly = true;
}

void SessionLedger::dismiss(const std::string& sessionId) {
    if (auto it = entries.find(sessionId); it != entries.end()) it->second.dismissed = true;
}

std::vector<SessionLedger::Entry> SessionLedger::recoverable(double now, double window) const {
    std::vector<Entry> out;
    std::optional<double> latest;
    for (const auto& [key, e] : entries) {
        if (!e.goneAt || e.endedCleanly || e.dismissed || now - *e.goneAt > window) continue;
        out.push_back(e);
        if (e.lostInRestart && (!latest || *e.lostInRestart > *latest)) latest = e.lostInRestart;
    }
    // Entries lost in an older restart rank with the ordinary ones; only the latest restart found
    // within the window goes first.
    auto inLatest = [&](const Entry& e) { return latest && e.lostInRestart == latest; };
    std::stable_sort(out.begin(), out.end(), [&](const Entry& a, const Entry& b) {
        bool la = inLatest(a), lb = inLatest(b);
        if (la != lb) return la;
        if (*a.goneAt != *b.goneAt) return *a.goneAt > *b.goneAt;
        return a.name < b.name;  // UTF-8 byte order is code-point order
    });
    return out;
}

std::vector<SessionLedger::Entry> SessionLedger::lostInRestart(double now, double window) const {
    std::vector<Entry> all = recoverable(now, window);
    std::optional<double> latest;
    for (const Entry& e : all)
        if (e.lostInRestart && (!latest || *e.lostInRestart > *latest)) latest = e.lostInRestart;
    std::vector<Entry> out;
    if (!latest) return out;
    for (const Entry& e : all)
        if (e.lostInRestart == latest) out.push_back(e);
    return out;
}

// Live entries have no goneAt, so they stay however old they are.
void SessionLedger::prune(double now, double keep) {
    std::erase_if(entries, [&](const auto& kv) { return kv.second.goneAt && now - *kv.second.goneAt > keep; });
}

bool SessionLedger::endedWithExit(std::string_view transcriptTail) {
    auto lines = UnicodeText::split(transcriptTail, '\n', false);
    // Looks at the last twelve lines, so an earlier exit in a transcript that was later resumed
    // does not count once it has scrolled further up.
    size_t from = lines.size() > 12 ? lines.size() - 12 : 0;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find("<command-name>/exit</command-name>") != std::string_view::npos) return true;
    return false;
}

}  // namespace vorn
