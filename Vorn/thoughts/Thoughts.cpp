/*
 * Keeps what surrounds a project's ideas: text and status go to the ideas file, while hand-offs
 * and design partners live in the sidecar, which is saved after each change made here. A hand-off
 * is recorded first and then tried, at once and on a repeating timer, until its tab is idle and
 * the send is confirmed. The timer runs only while something is undelivered. `sending` holds the
 * keys whose send has not been answered yet, and `version` goes up as ideas or sidecar entries
 * change.
 */
#include "Vorn/thoughts/Thoughts.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/LocalTime.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/base/Log.h"
#include "Vorn/thoughts/IdeaSidecarFile.h"
#include "Vorn/thoughts/IdeasFile.h"
#include "VornCore/ideas/IdeaStamps.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn {
namespace {

// Seconds between two delivery rounds.
constexpr double kDeliverySeconds = 2;

std::string project(const std::string& root) { return UnicodeText::upper(AgentRecord::projectName(root)); }

}  // namespace

// Loading and arming happen here and not in the constructor because armDelivery() needs
// weak_from_this(), which works only once a shared pointer owns the object. Pruning comes first,
// so a stale hand-off does not start the timer.
std::shared_ptr<Thoughts> Thoughts::make(std::shared_ptr<ThoughtsHost> host, RunLoop& loop, std::string sidecarPath) {
    std::shared_ptr<Thoughts> store(new Thoughts(std::move(host), loop, std::move(sidecarPath)));
    store->sidecar = IdeaSidecarFile::load(store->sidecarPath_);
    store->prune();
    store->armDelivery();
    return store;
}

Thoughts::Thoughts(std::shared_ptr<ThoughtsHost> host, RunLoop& loop, std::string sidecarPath)
    : host_(std::move(host)), loop_(loop), sidecarPath_(std::move(sidecarPath)) {}

Thoughts::~Thoughts() {
    if (deliverTimer) loop_.cancel(deliverTimer);
}

std::string Thoughts::defaultSidecarPath() { return Paths::home() + "/Library/Application Support/Vorn/thoughts.json"; }

// An empty id, or one with a slash, counts as not live without asking the host.
bool Thoughts::partnerLive(const std::string& sessionID) {
    if (sessionID.empty() || sessionID.find('/') != std::string::npos) return false;
    return host_->laneAnswers(sessionID);
}

std::string Thoughts::today() const {
    const auto now = loop_.clock().wallNow();
    // The offset is taken for this very instant, so the day is the local one under the
    // daylight-saving rule then in force.
    return Ideas::day(now, LocalTime::utcOffsetSeconds(now));
}

// A failed write is only logged; the change stays in memory and goes out with the next save.
void Thoughts::save() { IdeaSidecarFile::save(sidecar, sidecarPath_); }

void Thoughts::prune() {
    size_t removed = 0;
    const IdeaSidecar::ReadIdeas read = [](const std::string& root) -> std::optional<Ideas::Doc> {
        // A project on a volume that is not mounted, or a file that cannot be read, tells nothing.
        if (!Paths::isDirectory(root)) return std::nullopt;
        // An unreadable file must not look like an empty one: load() would give an empty document,
        // in which each idea of the project would seem deleted and its hand-off or partner could
        // be thrown away.
        return Ideas::readable(root);
    };
    for (auto it = sidecar.entries.begin(); it != sidecar.entries.end();) {
        if (IdeaSidecar::stale(it->first, it->second, read)) {
            it = sidecar.entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (!removed) return;
    save();
    Log::info("thoughts: pruned " + std::to_string(removed) + (removed == 1 ? " stale entry" : " stale entries"));
}

// Matches the timer to the sidecar and may be called at any time: it starts one when a hand-off is
// waiting and none runs, and cancels it when nothing waits. Call it after adding, withdrawing or
// delivering a hand-off. A zero `deliverTimer` means no timer.
void Thoughts::armDelivery() {
    if (!sidecar.undelivered().empty()) {
        if (!deliverTimer) {
            // The timer holds a weak pointer, so it does not keep the store alive.
            std::weak_ptr<Thoughts> weak = weak_from_this();
            deliverTimer = loop_.every(kDeliverySeconds, [weak] {
                if (auto self = weak.lock()) self->deliver();
            });
        }
    } else if (deliverTimer) {
        loop_.cancel(deliverTimer);
        deliverTimer = 0;
    }
}

Result<int64_t, std::string> Thoughts::jot(const std::string& text, const std::string& root,
                                           const std::optional<std::string>& by) {
    // The actor becomes part of the text itself: "fix the menu" by bot is stored as "[bot] fix the
    // menu".
    const std::string stored = by ? "[" + *by + "] " + text : text;
    const auto now = loop_.clock().wallNow();
    const std::string ts = Ideas::stamp(now, LocalTime::utcOffsetSeconds(now));
    // An id the sidecar still holds for this root (of an idea deleted by hand) is never given again,
    // so a new idea cannot inherit an old one's hand-off or partner.
    int64_t floor = 0;
    for (const auto& [key, entry] : sidecar.entries)
        if (auto split = IdeaSidecar::splitKey(key); split && split->first == root) floor = std::max(floor, split->second);
    auto id = Ideas::update(root, [&](Ideas::Doc& doc) {
        const int64_t added = doc.add(stored, ts);
        // If the document gives 5 while the sidecar still holds 7 for this root, the new idea
        // becomes 8; if it gives 9, that stands. The correction relies on the added idea being the
        // last one. A repeated try works out the id again from the newer document.
        if (added > floor) return added;
        doc.ideas.back().id = floor + 1;
        return floor + 1;
    });
    if (!id) return unexpected(id.error());
    Log::info("thoughts: + #" + std::to_string(*id) + " in " + project(root) + (by ? " by " + *by : ""));
    ++version;
    return *id;
}

Result<bool, std::string> Thoughts::mark(int64_t id, Ideas::Status status, const std::string& root) {
    auto found = Ideas::update(root, [&](Ideas::Doc& doc) { return doc.set(id, status); });
    if (!found) return unexpected(found.error());
    // Closing an idea withdraws a hand-off that still waits, so no tab is sent finished work. A
    // delivered one stays as a record, and so does the partner.
    if (*found && (status == Ideas::Status::done || status == Ideas::Status::dropped)) {
        auto it = sidecar.entries.find(IdeaSidecar::key(root, id));
        if (it != sidecar.entries.end() && it->second.hand && !it->second.hand->delivered) {
            it->second.hand.reset();
            save();
            ++version;
            armDelivery();
        }
    }
    ++version;
    return *found;
}

// Leads back to the recorded partner while its session is live. Otherwise the idea is promoted, if
// it was not already, and a new partner starts. An idea whose partner has ended thus goes on with
// the spec it has.
CommandResult Thoughts::refine(int64_t id, const std::string& root) {
    const std::string key = IdeaSidecar::key(root, id);
    const IdeaSidecar::Entry* entry = sidecar.find(key);
    if (entry && entry->partner && partnerLive(*entry->partner)) {
        const std::string partner = *entry->partner;
        if (!host_->tileOpen()) host_->openTile();
        if (host_->tileOpen()) {
            // Used when the host has no record for the session or the record has no text under
            // "crew".
            std::string crew = "THINK";
            if (auto record = host_->laneRecord(partner))
                if (record->is_object() && record->contains("crew") && (*record)["crew"].is_string())
                    crew = (*record)["crew"].get<std::string>();
            host_->linkLane(partner, crew);
        }
        return CommandResult::success({{"partner", partner}, {"status", "back to its partner"}});
    }
    auto promoted = Ideas::promote(root, id, today());
    if (!promoted) return CommandResult::refusal(ReplyCode::failed, "could not write the spec: " + promoted.error());
    if (promoted->kind == Ideas::PromoteResult::Kind::missing)
        return CommandResult::refusal(ReplyCode::failed, "no thought #" + std::to_string(id));
    ++version;
    return start(id, root, key);
}

CommandResult Thoughts::start(int64_t id, const std::string& root, const std::string& key) {
    // Read again after the promotion so that the kickoff text and the reply see the spec path just
    // recorded. `idea` points into this document, which must outlive it.
    const Ideas::Doc doc = Ideas::load(root);
    const Ideas::Idea* idea = doc.idea(id);
    if (!idea) return CommandResult::refusal(ReplyCode::failed, "no thought #" + std::to_string(id));
    // Asked before the tile is opened, so this refusal leaves the screen as it was.
    if (!host_->laneHolderPath())
        return CommandResult::refusal(ReplyCode::notFound, "a design partner needs Vorn's quon holder");
    if (!host_->tileOpen()) host_->openTile();
    const std::string model = host_->defaultString("thoughts.model").value_or("sonnet");
    // The tools offered are wider than those allowed in advance: Edit is listed there only for
    // .drane/specs and docs/design, and Write is not listed at all.
    const std::vector<std::string> args = {"--model", model, "--restricted", "--strict-mcp-config",
                                           "--permission-mode", "manual", "--tools", "Read,Grep,Glob,Edit,Write",
                                           "--allowedTools",
                                           "Read,Grep,Glob,Edit(.drane/specs/**),Edit(docs/design/**)",
                                           "--append-system-prompt", Ideas::partnerPrompt()};
    auto session = host_->newStructured(root, "claude", "THINK\u00B7" + project(root), args,
                                        Ideas::partnerKickoff(*idea, root));
    // The vendor's holder says why it could not start (at once when it said so before): no partner
    // is recorded for a session that is not there.
    if (auto why = host_->laneRefusal("claude", session))
        return CommandResult::refusal(ReplyCode::notFound, "the design partner could not start: " + *why);
    if (!session) return CommandResult::refusal(ReplyCode::failed, "the design partner could not start");
    sidecar.entry(key).partner = *session;
    save();
    ++version;
    armDelivery();
    Log::info("thoughts: #" + std::to_string(id) + " \u2192 design partner [" + *session + "] " + model);
    nlohmann::json reply = {{"partner", *session}, {"model", model}};
    reply["spec"] = idea->spec ? nlohmann::json(root + "/.drane/" + *idea->spec) : nlohmann::json(nullptr);
    return CommandResult::success(reply);
}

CommandResult Thoughts::hand(int64_t id, const std::string& root, const std::string& how, int64_t pid,
                             const std::string& to) {
    if (!Ideas::load(root).idea(id))
        return CommandResult::refusal(ReplyCode::failed, "no thought #" + std::to_string(id));
    const std::string key = IdeaSidecar::key(root, id);
    // Replaces an earlier hand-off of the same idea, delivered or not; a partner in the same entry
    // is kept. The process id decides which tab gets it.
    sidecar.entry(key).hand = IdeaSidecar::Hand{.to = to, .pid = pid, .how = how, .at = loop_.clock().wallNow(), .delivered = std::nullopt};
    save();
    ++version;
    armDelivery();
    Log::info("thoughts: #" + std::to_string(id) + " handed \u2192 " + to + " (" + how + "), waits for its turn to end");
    // Tried now rather than at the next tick. The reply says delivered only if the host confirmed
    // within this call; false means that it still waits or was dropped because the process has
    // exited.
    deliver();
    const IdeaSidecar::Entry* entry = sidecar.find(key);
    const bool delivered = entry && entry->hand && entry->hand->delivered;
    return CommandResult::success({{"handed", id}, {"to", to}, {"as", how}, {"delivered", delivered}});
}

// One round over the waiting hand-offs. One whose process has exited is dropped; one whose tile is
// closed, whose tab is missing or busy, or whose idea is not found stays for a later round.
void Thoughts::deliver() {
    for (const auto& [key, hand] : sidecar.undelivered()) {
        // A send may take longer than the two seconds between rounds; without this test the same
        // thought would be sent twice.
        if (sending.count(key)) continue;
        const auto split = IdeaSidecar::splitKey(key);
        if (!split) continue;
        const auto& [root, id] = *split;
        // Tested before the tile, so a hand-off to an exited process is cleared even while the
        // tile is closed.
        if (!Pid::alive(hand.pid)) {
            Log::warn("thoughts: #" + std::to_string(id) + " was handed to " + hand.to +
                      ", which has exited \u2014 dropped the hand, the thought stays queued");
            sidecar.entry(key).hand.reset();
            save();
            ++version;
            armDelivery();
            host_->flashConsoles("THOUGHT #" + std::to_string(id) + " \u00B7 " + hand.to + " IS GONE \u00B7 HAND IT AGAIN");
            continue;
        }
        if (!host_->tileOpen()) continue;
        const auto tabs = host_->tabs();
        auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const ThoughtsHost::Tab& t) { return t.pid == hand.pid; });
        if (tab == tabs.end() || tab->state != "idle") continue;
        const Ideas::Doc doc = Ideas::load(root);
        const Ideas::Idea* idea = doc.idea(id);
        if (!idea) continue;
        // Marked before sending: if the host answers within the call, delivered() must find the
        // key to remove, or it would be added afterwards and block later rounds.
        sending.insert(key);
        std::weak_ptr<Thoughts> weak = weak_from_this();
        // Copied for the callback, which may run after this loop and its variables are gone.
        const std::string to = hand.to, k = key;
        const int64_t ideaID = id;
        host_->sendHail(Ideas::handMessage(*idea, root, hand.how), int(tab - tabs.begin()), [weak, k, ideaID, to](bool sent) {
            if (auto self = weak.lock()) self->delivered(k, ideaID, to, sent);
        });
    }
}

void Thoughts::delivered(const std::string& key, int64_t id, const std::string& to, bool sent) {
    // Removed on failure too: the hand-off is still undelivered, so the next round picks it up
    // again.
    sending.erase(key);
    if (!sent) {
        Log::warn("thoughts: #" + std::to_string(id) + " \u2192 " + to + " failed, will retry");
        return;
    }
    auto it = sidecar.entries.find(key);
    // Looked up again because mark() may have withdrawn the hand-off while the message was on its
    // way; then there is nothing to stamp.
    if (it != sidecar.entries.end() && it->second.hand) it->second.hand->delivered = loop_.clock().wallNow();
    save();
    ++version;
    // Stops the timer if this was the last one waiting.
    armDelivery();
    Log::info("thoughts: #" + std::to_string(id) + " delivered \u2192 " + to);
}

}  // namespace vorn
