// The recovery list: the ledger's lost sessions joined with what the holder says it lost, the
// holder's records read on a background thread when something tells of a change (a session's files
// come, go or are rewritten by someone other than its running holder, or a running holder ends) or
// when forced, and the list handed to whoever shows it.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/core/Background.h"
#include "Platform/core/ProcessEndWatch.h"
#include "Platform/files/FolderChanges.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "quon-zire/cli/RecoverableListing.h"
#include "quon-zire/common/SessionsDir.h"

namespace vorn {

namespace {

// Without the kernel's watches (no inotify, no pidfd) the records are read again at this pace.
constexpr double kAskEvery = 30.0;
// With them, a question is asked when they tell of a change; this long backstop covers only what
// neither tells: a session whose socket something other than its recorded holder serves is not offered
// while that server runs, and its end changes no file.
constexpr double kAskAnyway = 600.0;

bool holderFileEndsWith(const std::string& name, std::string_view end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Whether a change of the entry `name` of the sessions folder may change what the holder answers: a
// record or socket that comes, goes or is rewritten, except a running holder's rewrite of its own (it
// rewrites its record every second; its end is followed on its own). Temporaries are passed over (the
// rename that ends a write tells), and so are logs.
bool holderFileTellsOfChange(const std::string& name, const std::set<std::string>& running) {
    for (std::string_view end : {".json", ".sock"})
        if (holderFileEndsWith(name, end)) return !running.count(name.substr(0, name.size() - end.size()));
    return false;
}

double referenceNow(RunLoop& loop) {
    return std::chrono::duration<double>(loop.sharedClock()->wallNow().time_since_epoch()).count() -
           referenceDateUnixSeconds;
}

}  // namespace

SessionRecovery::RecoveryList SessionRecovery::recovery() {
    const double now = referenceNow(side.loop);
    const auto rec = ledger.recoverable(now, SessionLedger::kRecoveryWindow);
    const auto lost = ledger.lostInRestart(now, SessionLedger::kRecoveryWindow);
    std::optional<std::vector<HolderRecovery::Row>> rows;
    if (holderRows) {
        // A session that worked in a scratch folder or inside the application's own folder is never
        // offered.
        const std::string own = Paths::appSupport() + "/";
        rows.emplace();
        for (const auto& row : *holderRows)
            if (!HolderPrograms::scratchFolder(row.cwd) && row.cwd.rfind(own, 0) != 0) rows->push_back(row);
    }
    auto offer = HolderRecovery::merge(rec, lost, rows, now, SessionLedger::kRecoveryWindow);
    return {std::move(offer.all), std::move(offer.restart)};
}

std::vector<std::string> SessionRecovery::restartLossIds() {
    std::vector<std::string> out;
    for (const auto& e : recovery().restart) out.push_back(e.sessionId);
    return out;
}

void SessionRecovery::publishRecovery() {
    if (recoveryChanged) recoveryChanged(recovery());
}

void SessionRecovery::noteHolderChanges() {
    const std::string dir = quon::sessions_dir();
    if (!holderFolder || holderFolder->path() != dir) {
        holderFolder = std::make_shared<FolderChanges>(dir);
        holderChanged = true;
        return;
    }
    const auto changes = holderFolder->take();
    if (changes.all) holderChanged = true;
    for (const auto& name : changes.names)
        if (holderFileTellsOfChange(name, runningHolders)) holderChanged = true;
}

bool SessionRecovery::holderAskDue() {
    // Without a holder that reads its records nothing is known of the running ones: the folder's
    // changes cannot be told from their rewrites.
    if (!recoveryHolder) return side.loop.now() - holderAskedAt >= kAskEvery;
    const bool watched = holderFolder && holderFolder->active() && holderEndsFollowed;
    return holderChanged || side.loop.now() - holderAskedAt >= (watched ? kAskAnyway : kAskEvery);
}

void SessionRecovery::followHolders(const std::vector<std::pair<std::string, int64_t>>& running) {
    runningHolders.clear();
    std::set<pid_t> pids;
    for (const auto& [stem, pid] : running) {
        runningHolders.insert(stem);
        if (pid > 1) pids.insert(pid_t(pid));
    }
    if (!holderEnds) {
        std::weak_ptr<DeskAgents> weak = side.weak_from_this();
        holderEnds = std::make_shared<ProcessEndWatch>([weak](pid_t) {
            // A holder that ends leaves its session recoverable at once: asked now, or as soon as the
            // question in flight (which may have seen it running) completes.
            auto self = weak.lock();
            if (!self) return;
            self->sessions->holderChanged = true;
            if (self->sessions->holderAsking) self->sessions->holderAskPending = true;
            else self->sessions->refreshHolderRecovery(false);
        }, side.loop);
    }
    holderEndsFollowed = holderEnds->follow(pids);
}

void SessionRecovery::refreshHolderRecovery(bool force) {
    noteHolderChanges();
    if (holderAsking) {
        // A forced question must not wait for the next unforced one (up to 30 s of stale rows).
        if (force) holderAskPending = true;
        return;
    }
    if (!force && !holderAskDue()) return;
    holderAsking = true;
    holderAskPending = false;
    holderChanged = false;
    holderAskedAt = side.loop.now();
    const std::string holder = side.holders->holderPath();
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    auto poster = side.loop.poster();
    Background::run("vorn.recovery.list", [holder, weak, poster] {
        // The lane holder is found by reading the holder program's bytes (tens of megabytes the
        // first time): here, not on the main thread, which the first ask at start would stall.
        std::optional<std::string> answering;
        if (Paths::isExecutableFile(holder)) answering = holder;
        else if (auto lane = HolderPrograms::laneHolderPath(); lane && Paths::isExecutableFile(*lane)) answering = lane;
        // What that holder's `list --recoverable` answers, read from its records with its own reader
        // in this process rather than by starting the program every 30 s.
        std::optional<std::vector<HolderRecovery::Row>> rows;
        std::vector<std::pair<std::string, int64_t>> running;
        if (answering) {
            const quon::ListContext context{quon::sessions_dir(), quon::current_boot(), quon::wall_clock_now()};
            auto look = quon::look_at_records(context);
            rows = HolderRecovery::rowsOfList(nlohmann::json(std::move(look.rows)));
            if (!rows) answering.reset();
            for (const auto& holder : look.running) running.emplace_back(holder.stem, int64_t(holder.pid));
        }
        poster.post([weak, answering, rows, running] {
            auto self = weak.lock();
            if (!self) return;
            self->sessions->holderAsking = false;
            self->sessions->followHolders(running);
            if (answering != self->sessions->recoveryHolder) {
                if (answering) Log::info(fmt::format("recovery: {} answers ({} row(s))", *answering, rows->size()));
                else Log::info("recovery: no holder here has the recovery verbs \u2014 ledger only");
            }
            self->sessions->recoveryHolder = answering;
            if (rows != self->sessions->holderRows) {
                self->sessions->holderRows = rows;
                self->sessions->publishRecovery();
            }
            if (self->sessions->holderAskPending) self->sessions->refreshHolderRecovery(true);
        });
    });
}

}  // namespace vorn
