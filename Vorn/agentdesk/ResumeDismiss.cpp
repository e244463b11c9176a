// Resuming and dismissing lost sessions: through the holder when it offers the session, else by
// starting the agent again with its conversation; dismissal in both witnesses.
#include <fmt/format.h>

#include "Platform/core/Background.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/agents/SessionIds.h"

namespace vorn {

namespace {

// Brings a lost session back or drops it, across two records of it: the ledger and the holder's
// rows. resumeRecovered chooses between recoverThroughHolder, which runs a holder command in the
// background, and newLinked, which starts the agent directly. Background blocks work on copies
// only; the recovering set, the ledger and the tile are touched back on the loop, in the posted
// part. Changes are followed by publishRecovery, and a holder's answer also by
// refreshHolderRecovery.
constexpr double kGreetAfter = 2.0;
constexpr double kBatchSpacing = 2.0;

std::string greeting(const SessionLedger::Entry& entry) {
    const std::string reason = entry.lostInRestart ? "after this Mac restarted (power loss or crash)" : "after its process died";
    return "Vorn resumed this session " + reason +
           ". Same conversation; your background tasks (Tollo watchers, tails, builds) did not survive. Re-arm any "
           "you still need the tracked way, then carry on.";
}

// The outcome as the log shows it: its case and its values.
std::string described(const HolderRecovery::Outcome& o) {
    using Kind = HolderRecovery::Outcome::Kind;
    switch (o.kind) {
        case Kind::recovered: return fmt::format("recovered(newId: {}, resumed: {})", o.newId, o.resumed);
        case Kind::dismissed: return "dismissed(already: " + o.already.value_or("nil") + ")";
        case Kind::cannotResume: return "cannotResume(reason: " + o.reason.value_or("nil") + ")";
        case Kind::failed: return fmt::format("failed(code: {}, detail: {})", o.code, o.detail.value_or("nil"));
        case Kind::cwdMissing: return "cwdMissing";
        case Kind::noSuchSession: return "noSuchSession";
        case Kind::holderAlive: return "holderAlive";
        case Kind::noAnswer: return "noAnswer";
    }
    // Kept outside the switch instead of in a default case, so a compiler can still warn when a
    // new kind is not handled.
    return "unknown";
}

// A holder verb's answer as an outcome; a verb that never answered within the deadline did not answer.
HolderRecovery::Outcome outcomeOf(const HolderPrograms::Run& run) {
    // The order matters: a timeout is settled first, then a negative code as a failed start, and
    // only a real exit code is read together with its output.
    if (run.timedOut) return HolderRecovery::Outcome::of(HolderRecovery::Outcome::Kind::noAnswer);
    if (run.code < 0) return HolderRecovery::Outcome::failed(-1, "the holder could not be started");
    return HolderRecovery::outcome(run.code, run.out);
}

}  // namespace

void SessionRecovery::resumeRecovered(const std::string& id, bool fresh, const std::string& from) {
    std::optional<SessionLedger::Entry> entry;
    // The offered list is searched first and the ledger second, so an id that is no longer offered
    // can still be resumed. An id in neither is ignored.
    for (const auto& e : recovery().all)
        if (e.sessionId == id) {
            entry = e;
            break;
        }
    if (!entry)
        if (auto it = ledger.entries.find(id); it != ledger.entries.end()) entry = it->second;
    if (!entry) return;
    // One conversation is never written by two agents: a resume of a key whose recover still runs
    // is refused.
    if (recovering.count(id)) {
        Log::info("resume: " + entry->name + " [" + id.substr(0, 8) + "] is being recovered already");
        return side.windows->flash(entry->name + " · RECOVERING ALREADY");
    }
    Log::info("resume: " + entry->name + " [" + id.substr(0, 8) + "]" + (fresh ? " fresh" : "") + " \u2014 from " + from);
    // Opened only when closed, since toggling an open tile would not leave it as it is.
    if (!side.holders->linkTile()) side.holders->agentSide().toggleLink(std::nullopt);
    // A fresh start has no earlier conversation to pick up, so there is nothing to greet it about.
    const std::optional<std::string> greet = fresh ? std::nullopt : std::optional(greeting(*entry));
    const auto row = HolderRecovery::row(id, holderRows);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    const bool zire = id.rfind(HolderRecovery::zirePrefix, 0) == 0;
    // The holder is used when it has a row for the session and can act on it. A row that is not
    // resumable still goes this way if a fresh start is wanted or the key has the zire prefix; any
    // other goes to newLinked below.
    if (recoveryHolder && row && (fresh || row->resumable || zire)) {
        // A row that cannot be resumed is recovered as fresh even if the caller did not ask for
        // it. The greeting is still passed, but is sent only if the outcome says resumed.
        recoverThroughHolder(*recoveryHolder, *row, entry->name, fresh || !row->resumable, greet, id);
        return publishRecovery();
    }
    // Stops here because newLinked would take the key as the conversation to resume, and a zire
    // key belongs to the holder.
    if (zire) return side.windows->flash(entry->name + " · THE HOLDER DIDN'T ANSWER");
    side.holders->newLinked(entry->cwd, fresh ? std::nullopt : std::optional(id), std::nullopt, greet);
    if (fresh) {
        // Starting anew gives up the old conversation, so its offer is withdrawn; a resume leaves
        // the ledger entry alone here.
        ledger.dismiss(id);
        saveLedger();
        side.windows->flash(entry->name + " · NEW CONVERSATION");
    } else {
        side.windows->flash("RESUMING " + entry->name);
    }
    publishRecovery();
}

void SessionRecovery::resumeAllRecovered(const std::vector<std::string>& ids) {
    if (ids.empty()) return;
    side.windows->flash("RESUMING " + std::to_string(ids.size()) + " SESSION" + (ids.size() == 1 ? "" : "S"));
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    // The starts are spread out: three ids run at 0, 2 and 4 seconds.
    for (size_t i = 0; i < ids.size(); ++i)
        side.loop.after(double(i) * kBatchSpacing, [weak, id = ids[i]] {
            auto self = weak.lock();
            if (!self) return;
            // Looked up again when its turn comes, so a session that has left the list since the
            // batch began is skipped.
            for (const auto& e : self->sessions->recovery().all)
                if (e.sessionId == id) return self->sessions->resumeRecovered(id, false, "resume all");
        });
}

void SessionRecovery::dismissRecovered(const std::string& id) {
    // The two records are handled apart because an id may be in one, in both or in neither.
    if (ledger.entries.count(id)) {
        ledger.dismiss(id);
        saveLedger();
    }
    if (auto row = HolderRecovery::row(id, holderRows)) {
        dismissInHolder(*row);
        // Marks the local row at once, without waiting for the holder's answer, so the list
        // published below already reflects the dismissal.
        for (auto& r : *holderRows)
            if (r.id == row->id) r = r.dismissedCopy();
    }
    publishRecovery();
}

void SessionRecovery::recoverThroughHolder(const std::string& holder, const HolderRecovery::Row& row,
                                         const std::string& name, bool fresh, const std::optional<std::string>& greet,
                                         const std::string& key) {
    // Set before the background run begins and erased when its result is posted; in between,
    // resumeRecovered refuses the same key.
    recovering.insert(key);
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    auto poster = side.loop.poster();
    // The copying capture matters: the parameters are references, and what they refer to may be
    // gone by the time this block runs.
    Background::run("vorn.recovery.recover", [=] {
        HolderRecovery::Outcome outcome = HolderRecovery::Outcome::of(HolderRecovery::Outcome::Kind::noSuchSession);
        // An id that does not have the holder's form is never put on its command line; the outcome
        // stays noSuchSession.
        if (SessionIds::isHolderId(row.id)) {
            std::vector<std::string> args{"recover", row.id, "--json"};
            if (fresh) args.push_back("--fresh");
            outcome = outcomeOf(HolderPrograms::run(holder, args));
        }
        poster.post([=] {
            auto self = weak.lock();
            if (!self) return;
            // Done ahead of the outcome checks, so a failed or unanswered recover can be tried
            // again.
            self->sessions->recovering.erase(key);
            Log::info("recover: " + name + " [holder " + row.id + "]" + (fresh ? " fresh" : "") + " \u2014 " + described(outcome));
            self->windows->flash(name + " · " + outcome.line());
            using Kind = HolderRecovery::Outcome::Kind;
            // The ledger's offer goes only once the session lives on (or the holder let it go): a
            // recover that failed or got no answer must leave it offered.
            if ((outcome.kind == Kind::recovered || outcome.kind == Kind::dismissed) &&
                self->sessions->ledger.entries.count(key)) {
                self->sessions->ledger.dismiss(key);
                self->sessions->saveLedger();
            }
            if (outcome.kind == Kind::recovered) {
                if (!self->holders->linkTile()) self->holders->agentSide().toggleLink(std::nullopt);
                // Asked for again after the toggle, as the tile may still not be there. A row
                // without a crew gets the session's name as its label.
                if (LinkTile* tile = self->holders->linkTile()) tile->linkLane(outcome.newId, row.crew.value_or(name), true);
                if (outcome.resumed && greet)
                    self->loop.after(kGreetAfter, [weak, id = outcome.newId, text = *greet] {
                        if (auto side = weak.lock()) side->holders->hailHolder(id, text);
                    });
            }
            self->sessions->publishRecovery();
            self->sessions->refreshHolderRecovery(true);
        });
    });
}

void SessionRecovery::dismissInHolder(const HolderRecovery::Row& row) {
    if (!recoveryHolder) return;
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    auto poster = side.loop.poster();
    Background::run("vorn.recovery.dismiss", [weak, poster, row, holder = *recoveryHolder] {
        HolderRecovery::Outcome outcome = HolderRecovery::Outcome::of(HolderRecovery::Outcome::Kind::noSuchSession);
        // Only an id of the holder's form is run; another keeps the noSuchSession outcome and ends
        // up in the warning below.
        if (SessionIds::isHolderId(row.id)) outcome = outcomeOf(HolderPrograms::run(holder, {"dismiss", row.id}));
        poster.post([weak, row, outcome] {
            auto self = weak.lock();
            if (!self) return;
            if (outcome.kind != HolderRecovery::Outcome::Kind::dismissed)
                Log::warn("recovery: holder dismiss " + row.id + " \u2014 " + described(outcome));
            // Reads the rows anew whatever the outcome, since the local mark was made before the
            // holder had agreed.
            self->sessions->refreshHolderRecovery(true);
        });
    });
}

}  // namespace vorn
