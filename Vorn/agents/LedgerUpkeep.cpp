// The session ledger kept up to date: loaded at start, fed every 5 s with the agent sessions alive
// now (their files read again only when they change), each newly gone one judged by its transcript's end (a clean /exit or not), pruned, saved when
// it matters, and the sessions a machine restart lost announced once per run.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <ctime>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FolderWatch.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/LiveSessionFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/LiveAgents.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "VornCore/transcripts/Json.h"

namespace vorn {

namespace {

using Wall = std::chrono::system_clock::time_point;

constexpr double kTick = 5.0;
constexpr double kRestartFlashAfter = 3.0;

double referenceSeconds(Wall t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count() - referenceDateUnixSeconds;
}

// The last `bytes` of a regular file; none when it cannot be read.
std::optional<std::string> tail(const std::string& path, uint64_t bytes) {
    auto file = ReadOnlyFile::at(path);
    if (!file || !file->isRegular()) return std::nullopt;
    auto size = file->size();
    if (!size) return std::nullopt;
    const uint64_t from = *size > bytes ? *size - bytes : 0;
    std::string out;
    file->readAt(from, size_t(*size - from), out);
    return out;
}

std::string dateText(double reference) {
    std::time_t t = std::time_t(reference + referenceDateUnixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} +0000", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The ledger fed with the live sessions among the session files of ~/.claude/sessions as last read.
void updateLedger(SessionRecovery& sessions, const std::string& home) {
    std::vector<SessionLedger::Live> live;
    for (const AgentRecord& file : sessions.agentFiles) {
        const AgentRecord* record = &file;
        if (!Pid::alive(record->pid) || record->kind != "interactive" || HolderPrograms::scratchFolder(record->cwd) ||
            record->entrypoint == "claude-desktop")
            continue;
        live.push_back({record->sessionId, record->cwd, AgentRecord::projectName(record->cwd),
                        sessions.boardTitle ? sessions.boardTitle(record->pid) : std::nullopt, record->pid});
    }
    const SessionLedger before = sessions.ledger;
    const Wall wallNow = sessions.side.loop.sharedClock()->wallNow();
    const double now = referenceSeconds(wallNow);
    std::optional<double> booted;
    if (auto b = SessionRecovery::bootedAt()) booted = referenceSeconds(*b);
    for (const auto& id : sessions.ledger.update(live, now, booted)) {
        auto entry = sessions.ledger.entries.find(id);
        if (entry == sessions.ledger.entries.end()) continue;
        // Ended from the desk (its /exit sent and its going seen) before this tick noticed it gone:
        // nothing to judge, and nothing to offer.
        if (entry->second.endedCleanly) continue;
        auto path = AgentRecord::transcriptPath(home, entry->second.cwd, id);
        auto text = path ? tail(*path, SessionLedger::kTranscriptTailBytes) : std::nullopt;
        if (text && SessionLedger::endedWithExit(*text)) sessions.ledger.markEnded(id);
        else Log::info("ledger: " + entry->second.name + " [" + id.substr(0, 8) + "] gone without /exit \u2014 recoverable");
    }
    sessions.ledger.prune(now, SessionLedger::kKeep);
    auto ids = [](const SessionLedger& l) {
        std::set<std::string> out;
        for (const auto& [id, e] : l.entries) out.insert(id);
        return out;
    };
    if (sessions.ledger.recoverable(now, SessionLedger::kRecoveryWindow) !=
            before.recoverable(now, SessionLedger::kRecoveryWindow) ||
        ids(sessions.ledger) != ids(before) || wallNow - sessions.ledgerSavedAt >= std::chrono::seconds(60))
        sessions.saveLedger();
}

}  // namespace

std::function<std::optional<Wall>()> SessionRecovery::bootTimeSource;

std::optional<Wall> SessionRecovery::bootedAt() {
    // A test's source is asked every time; the machine's boot time is read once.
    if (bootTimeSource) return bootTimeSource();
    static const std::optional<Wall> booted = ProcessTable::bootTime();
    return booted;
}

void SessionRecovery::startLedger() {
    ledger = ledgerStore.load();
    for (auto it = ledger.entries.begin(); it != ledger.entries.end();)
        it = HolderPrograms::scratchFolder(it->second.cwd) ? ledger.entries.erase(it) : std::next(it);
    tickLedger();
    if (ledgerTimer) return;
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    ledgerTimer = side.loop.everyAligned(kTick, [weak] {
        if (auto self = weak.lock()) self->sessions->tickLedger();
    });
}

void SessionRecovery::tickLedger() {
    // A folder that is there but cannot be listed says nothing of the sessions in it: without this
    // skip every open session would be taken for gone, logged and offered. A folder that is not
    // there at all holds no session.
    const std::string home = Paths::home();
    if (readAgentFiles(home + "/.claude/sessions")) updateLedger(*this, home);
    publishRecovery();
    refreshHolderRecovery(false);
    announceRestartLoss();
}

bool SessionRecovery::readAgentFiles(const std::string& folder) {
    const LiveAgents* live = side.live.get();
    const bool watched = live && live->sessionFolderWatch && live->sessionFolderWatch->onFolder() &&
                         live->sessionFolderWatch->path() == folder;
    const uint64_t changes = live ? live->sessionFolderChanges : 0;
    if (watched && agentFilesRead && agentFilesAt == changes) return true;
    agentFilesAt = changes;
    auto names = Paths::exists(folder) ? FileSystem::listing(folder) : std::optional(std::vector<std::string>{});
    if (!names) {
        agentFilesRead = false;
        return false;
    }
    agentFiles.clear();
    for (const auto& name : *names)
        if (auto record = sessionFile(folder, name)) agentFiles.push_back(std::move(*record));
    agentFilesRead = true;
    return true;
}

void SessionRecovery::saveLedger() {
    ledgerSavedAt = side.loop.sharedClock()->wallNow();
    (void)ledgerStore.save(ledger);
}

void SessionRecovery::ledgerEnded(int64_t pid) {
    // The live entry of that pid: a gone entry whose pid a later process reused stays offered.
    const SessionLedger before = ledger;
    ledger.markEndedSession(std::nullopt, pid);
    if (ledger == before) return;
    saveLedger();
    publishRecovery();
}

void SessionRecovery::announceRestartLoss() {
    const double now = referenceSeconds(side.loop.sharedClock()->wallNow());
    auto lost = ledger.lostInRestart(now, SessionLedger::kRecoveryWindow);
    if (lost.empty() || !lost.front().lostInRestart) return;
    const double stampSeconds = *lost.front().lostInRestart;
    const Wall stamp = Wall(std::chrono::duration_cast<Wall::duration>(
        std::chrono::duration<double>(stampSeconds + referenceDateUnixSeconds)));
    if (restartAnnounced == stamp) return;
    restartAnnounced = stamp;
    std::string names;
    for (const auto& e : lost) names += (names.empty() ? "" : ", ") + e.name;
    Log::info(fmt::format("ledger: {} session(s) lost in the restart at {} \u2014 {}", lost.size(), dateText(stampSeconds), names));
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    side.loop.after(kRestartFlashAfter, [weak, count = lost.size()] {
        if (auto self = weak.lock())
            self->windows->flash("LOST IN RESTART · " + std::to_string(count) + " · RESUME ALL ON THE BRIDGE");
    });
}

}  // namespace vorn
