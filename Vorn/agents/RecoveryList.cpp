// The recovery list: the ledger's lost sessions joined with what the holder says it lost, the
// holder's records read on a background thread at most every 30 s (at once when forced), and the list
// handed to whoever shows it.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/core/Background.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "quon-zire/cli/RecoverableListing.h"
#include "quon-zire/common/SessionsDir.h"

namespace vorn {

namespace {

constexpr double kAskEvery = 30.0;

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
            if (!TermSessions::scratchFolder(row.cwd) && row.cwd.rfind(own, 0) != 0) rows->push_back(row);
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

void SessionRecovery::refreshHolderRecovery(bool force) {
    if (holderAsking) {
        // A forced question must not wait for the next unforced one (up to 30 s of stale rows).
        if (force) holderAskPending = true;
        return;
    }
    if (!force && side.loop.now() - holderAskedAt < kAskEvery) return;
    holderAsking = true;
    holderAskPending = false;
    holderAskedAt = side.loop.now();
    const std::string holder = side.holders->holderPath();
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    auto poster = side.loop.poster();
    Background::run("vorn.recovery.list", [holder, weak, poster] {
        // The lane holder is found by reading the holder program's bytes (tens of megabytes the
        // first time): here, not on the main thread, which the first ask at start would stall.
        std::optional<std::string> answering;
        if (Paths::isExecutableFile(holder)) answering = holder;
        else if (auto lane = TermSessions::laneHolderPath(); lane && Paths::isExecutableFile(*lane)) answering = lane;
        // What that holder's `list --recoverable` answers, read from its records with its own reader
        // in this process rather than by starting the program every 30 s.
        std::optional<std::vector<HolderRecovery::Row>> rows;
        if (answering) {
            const quon::ListContext context{quon::sessions_dir(), quon::current_boot(), quon::wall_clock_now()};
            rows = HolderRecovery::rowsOfList(nlohmann::json(quon::recoverable_rows(context)));
            if (!rows) answering.reset();
        }
        poster.post([weak, answering, rows] {
            auto self = weak.lock();
            if (!self) return;
            self->sessions->holderAsking = false;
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
