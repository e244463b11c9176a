// The outgoing half of the tile: a reply checked against the limit and for secrets, shown at once
// as a pending bubble, sent, followed until delivered or failed; drafts and the counter; whether the
// open conversation can be answered and the quoted reply; reactions sent, laid over the loaded
// messages until the provider's own data shows them.
#include <algorithm>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "Platform/ui/SystemBeep.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/messages/Attachments.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/text/SecretSniff.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// A reply passes the checks in send(), which then empties the field and takes the staged files.
// Where the provider accepts uploads, upload() turns the files into handles first; dispatchSend()
// then shows a bubble under a local key, swaps that key for the provider's send ID, and
// pollStatus() follows it. A failed upload or send call hands text, files and quote to
// restoreSend(). Provider callbacks lock a weak pointer and check closed, because the tile can go
// away before the answer. Drafts are stored under this prefix plus the conversation ID.
constexpr char kDraft[] = "messages.draft.";

// Names a pending bubble until the provider supplies a send ID. Two 64-bit draws are cut into
// groups of 32, 16, 16, 16 and 48 bits, so all 128 random bits end up in the key. The generator is
// shared and has no lock, so calls must stay on one thread.
std::string localKey() {
    static std::mt19937_64 rng{std::random_device{}()};
    const uint64_t a = rng(), b = rng();
    return fmt::format("local-{:08X}-{:04X}-{:04X}-{:04X}-{:012X}", a >> 32, (a >> 16) & 0xffff, a & 0xffff,
                       b >> 48, b & 0xffffffffffffull);
}

void restoreOrKeepDraft(MessagesTile& tile, const std::string& thread, const std::string& text) {
    // A failure restores the text only where it came from and only over an empty field; otherwise it
    // becomes that conversation's draft, so nothing the user typed since is overwritten.
    if (tile.current && *tile.current == thread && UnicodeText::trimWhite(tile.reply->string()).empty()) {
        tile.reply->setString(text);
        // The change handler is run by hand here, as send() does after emptying the field, so that
        // it sees the restored text.
        if (tile.reply->onChange) tile.reply->onChange();
        tile.reply->setNeedsDisplay();
    } else {
        // open() reads this key back when the user returns to the conversation.
        UserDefaults::standard().setString(kDraft + thread, text);
    }
}

}  // namespace

// The open conversation's own limit wins over the provider's, and 480 applies when neither gives
// one. Negative limits become 0 before the cast; otherwise -1 would turn into the largest size_t
// and switch the check off.
std::size_t MessagesTile::textLimit() const {
    if (const Thread* t = currentThread(); t && t->maxText) return static_cast<std::size_t>(std::max<int64_t>(0, *t->maxText));
    if (health && health->maxText) return static_cast<std::size_t>(std::max<int64_t>(0, *health->maxText));
    return 480;
}

// Judges the command line by its first word: "ssh host tool" and "/usr/bin/ssh host tool" count as
// remote, "sshfoo" does not. The size test comes before substr(), because size() - 4 would wrap
// for a shorter word and make substr() throw.
bool MessagesTile::providerIsRemote(const std::string& line) {
    auto words = UnicodeText::split(UnicodeText::trimWhite(line), ' ', false);
    if (words.empty()) return false;
    std::string_view first = words[0];
    return first == "ssh" || (first.size() >= 4 && first.substr(first.size() - 4) == "/ssh");
}

void MessagesTile::send() {
    const std::string text(UnicodeText::trimWhite(reply->string()));
    // Files alone are enough to send; empty text stops here just when the outbox is empty too.
    if ((text.empty() && outbox.empty()) || !current) return;
    const Thread* t = currentThread();
    if (!t || !t->canReply) return;
    const std::string id = *current;
    const std::size_t length = MessagesProvider::sendLength(text);
    const std::size_t limit = textLimit();
    if (length > limit) {
        SystemBeep::play();
        refreshCount();
        note(fmt::format("TOO LONG \u00b7 {} / {} \u2014 SHORTEN IT OR SPLIT IT", length, limit));
        return;
    }
    if (SecretSniff::chatLooksSecret(text)) {
        const double now = RunLoop::main().now();
        // The second Return counts only for the same text to the same conversation in time.
        const bool confirmed = secretHold && secretHold->thread == id && secretHold->text == text && now <= secretHold->until;
        if (!confirmed) {
            // Held at 100 s, the same text goes out on a Return at 104 s; at 106 s it is held
            // again with a new deadline of 111 s. Editing the text or changing conversation also
            // starts a new hold.
            secretHold = SecretHold{id, text, now + 5};
            note("THAT LOOKS LIKE A PASSWORD OR KEY \u2014 \u21b5 AGAIN WITHIN 5 S TO SEND IT ANYWAY");
            Log::info("messages: held a reply that looks secret (value not logged)");
            return;
        }
    }
    const bool uploads = supports("upload");
    // Without uploads the provider is handed plain file paths, which mean nothing on another
    // machine. A provider started locally gets past this check and receives the paths as they are.
    if (!outbox.empty() && !uploads && providerIsRemote(provider)) {
        SystemBeep::play();
        note("ATTACHMENTS NEED THE HUB TO ACCEPT UPLOADS \u2014 NOT AVAILABLE YET; TEXT ALONE STILL SENDS");
        return;
    }
    // The refusals are all above this line, so a refused reply keeps its text, files and quote in
    // place. From here on they live in local variables and have to be carried to restoreSend() if
    // something fails.
    secretHold.reset();
    reply->setString("");
    if (reply->onChange) reply->onChange();
    reply->setNeedsDisplay();
    const std::vector<std::string> files = outbox.take();
    // Taking the quote out of the tile keeps it from being attached to the next reply as well.
    auto quoted = std::exchange(replyingTo, std::nullopt);
    renderStaged();
    if (files.empty() || !uploads) {
        dispatchSend(id, text, files, files, quoted);
        return;
    }
    auto me = weak();
    const std::optional<std::string> thread = t->source ? std::optional<std::string>(id) : std::nullopt;
    // One failed file gives an empty optional, and the whole reply comes back instead of going out
    // with part of its attachments.
    upload(files, thread, {}, [me, id, text, files, quoted](std::optional<std::vector<std::string>> handles) {
        auto t = me.lock();
        if (!t || t->closed) return;
        if (handles) return t->dispatchSend(id, text, files, *handles, quoted);
        t->restoreSend(id, text, files, quoted);
    });
}

// Undoes what send() took from the tile, for the conversation the reply came from, which may no
// longer be the open one.
void MessagesTile::restoreSend(const std::string& id, const std::string& text, const std::vector<std::string>& files,
                               const std::optional<Message>& quoted) {
    restoreOrKeepDraft(*this, id, text);
    // The files come back to the strip where the text came back; elsewhere they stay in the outbox.
    if (current && *current == id) {
        outbox.putBack(files);
        // A quote the user has picked in the meantime wins over the old one.
        if (!replyingTo) replyingTo = quoted;
    }
    renderStaged();
}

// Sends one file per call and then calls itself with the rest, so handles keep the order of the
// files. For files a and b the handle list grows from none to one to two, and the empty file list
// then triggers finish(). If the tile is closed meanwhile, finish() is not called.
void MessagesTile::upload(std::vector<std::string> files, std::optional<std::string> thread, std::vector<std::string> handles,
                          std::function<void(std::optional<std::vector<std::string>>)> finish) {
    if (files.empty()) return finish(std::move(handles));
    const std::string file = files.front();
    files.erase(files.begin());
    const std::string name = outbox.nameOf(file);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A file that can't be opened leaves the stream failed without end-of-file, which ends the
    // chain before the provider is asked.
    if (!in.good() && !in.eof()) {
        note("COULDN'T READ " + UnicodeText::upper(name));
        return finish(std::nullopt);
    }
    auto me = weak();
    feed->call(MessagesVerbs::upload(name, thread), std::move(bytes), MessagesVerbs::uploadTimeout,
         [me, files, thread, handles, finish, name](std::int32_t status, std::string output) mutable {
             auto t = me.lock();
             if (!t || t->closed) return;
             // Parsing with exceptions off yields a discarded value for bad JSON; is_object() is
             // false for it, so it takes the failure path below.
             const auto answer = nlohmann::json::parse(output, nullptr, false);
             const bool ok = status == 0 && answer.is_object() && answer.contains("file") && answer["file"].is_string() &&
                             !answer["file"].get<std::string>().empty();
             if (!ok) {
                 // A clean exit with an unusable answer is still a failure, so status 0 is
                 // reported as 1.
                 t->fail(status == 0 ? 1 : status, output, "upload " + name);
                 return finish(std::nullopt);
             }
             handles.push_back(answer["file"].get<std::string>());
             t->upload(std::move(files), std::move(thread), std::move(handles), std::move(finish));
         });
}

// paths is what the provider receives, either upload handles or local paths. files holds the
// original local paths, which the outbox needs on success and restoreSend() needs on failure.
void MessagesTile::dispatchSend(const std::string& id, const std::string& text, const std::vector<std::string>& files,
                                const std::vector<std::string>& paths, const std::optional<Message>& quoted) {
    const std::string key = localKey();
    Message m;
    m.id = "pending-" + key;
    m.dir = Message::Direction::outbound;
    m.ts = wallSeconds();
    m.text = text;
    m.status = "pending";
    // Added before the call goes out, so the bubble is on screen while the provider is still
    // working.
    pending.add(key, id, m);
    renderThread(false);
    auto me = weak();
    feed->call(MessagesVerbs::send(id, paths, quoted ? std::optional<std::string>(quoted->id) : std::nullopt), text,
         MessagesVerbs::requestTimeout, [me, key, id, text, files, quoted, m](std::int32_t status, std::string output) {
             auto t = me.lock();
             if (!t || t->closed) return;
             // The local key is finished either way: success adds the message again under the send
             // ID, and failure leaves no bubble beside the restored text.
             t->pending.remove(key);
             auto sendID = status == 0 ? MessagesProvider::sendID(output)
                                       : Result<std::string, MessagesProvider::DecodeError>(
                                             tl::unexpected(MessagesProvider::DecodeError::notJSON()));
             if (status == 0 && sendID) {
                 Log::info("messages: queued send " + *sendID + " to " + id);
                 t->outbox.sent(files);
                 UserDefaults::standard().remove(kDraft + id);
                 // The user has answered, so the conversation is no longer drawn with a mark for
                 // where the new messages began.
                 t->newSince.reset();
                 // The same message, with its ID and time unchanged, moves to the send ID, which
                 // is the key pollStatus() looks it up by.
                 t->pending.add(*sendID, id, m);
                 t->renderThread(false);
                 t->pollStatus(*sendID, id, 0);
                 return;
             }
             t->renderThread(false);
             t->fail(status == 0 ? 1 : status, output, "send to thread " + id);
             t->restoreSend(id, text, files, quoted);
         });
}

// Asks 2 s after the send and again 2 s after each "pending" answer. tries runs from 0 to 59, so
// there are at most 60 calls and at least two minutes of waiting before it gives up. A failed call
// or an unreadable answer ends the polling too.
void MessagesTile::pollStatus(const std::string& sendID, const std::string& threadID, int tries) {
    if (tries > 59 || closed) return;
    auto me = weak();
    RunLoop::main().after(2, [me, sendID, threadID, tries] {
        auto t = me.lock();
        if (!t || t->closed) return;
        t->statusPolls++;
        t->feed->call(MessagesVerbs::status(sendID), std::nullopt, MessagesVerbs::requestTimeout,
                [me, sendID, threadID, tries](std::int32_t status, std::string output) {
                    auto t = me.lock();
                    if (!t || t->closed || status != 0) return;
                    auto answer = MessagesProvider::sendStatus(output);
                    if (!answer) return;
                    if (answer->status == "pending") return t->pollStatus(sendID, threadID, tries + 1);
                    // The entry may have been removed by now, so both branches below check it
                    // before writing.
                    auto* entry = t->pending.find(sendID);
                    if (answer->status == "failed") {
                        if (entry) {
                            auto& m = entry->msg;
                            m.mediaCount = 0;
                            m.media.clear();
                            m.status = "failed: " + answer->reason.value_or("no reason");
                        }
                        t->lastError = "send failed: " + answer->reason.value_or("no reason given");
                        t->refreshInfo();
                    } else if (entry) {
                        entry->msg.status = answer->status;
                    }
                    // The provider's messages are fetched again whether the send failed or went
                    // through, but just for the conversation still on screen.
                    if (t->current && *t->current == threadID) t->loadThread(threadID);
                });
    });
}

// now is wall-clock time, the same clock dispatchSend() stamps on its bubbles; the run loop's
// clock would not compare with it.
std::vector<MessagesProvider::Message> MessagesTile::pendingToShow(double now) {
    if (!current) return {};
    return pending.toShow(*current, messages, now);
}

// Has to run while current still names the conversation being left, which is why open() calls it
// first. Blank text removes the stored draft, and so does text that looks like a secret, so it
// isn't written to the user defaults.
void MessagesTile::saveDraft() {
    if (!current) return;
    const std::string& text = reply->string();
    if (!UnicodeText::trimWhite(text).empty() && !SecretSniff::chatLooksSecret(text))
        UserDefaults::standard().setString(kDraft + *current, text);
    else
        UserDefaults::standard().remove(kDraft + *current);
}

// With a limit of 480 the counter appears at 384 characters, the tone becomes 1 at 432 and 2 at
// 481.
void MessagesTile::refreshCount() {
    // Sums in 64 bits: a provider's limit near the top of its range must not wrap the thresholds.
    const uint64_t length = MessagesProvider::sendLength(reply->string());
    const uint64_t limit = textLimit();
    if (length < limit * 8 / 10) {
        countText.clear();
    } else {
        countText = fmt::format("{} / {}{}", length, limit, length > limit ? " \u00b7 TOO LONG" : "");
    }
    countTone = length > limit ? 2 : length < limit * 9 / 10 ? 0 : 1;
    // The note appears once per approach: at 432 of 480 it says 48 are left, and it can't appear
    // again until the length has dropped below 432.
    if (limit * 9 / 10 <= length && length <= limit && !warnedNearLimit) {
        warnedNearLimit = true;
        note(fmt::format("NEARLY AT THE LIMIT \u00b7 {} CHARACTERS LEFT", limit - length));
    }
    if (length < limit * 9 / 10) warnedNearLimit = false;
    card->setNeedsDisplay();
}

bool MessagesTile::applyReplyState() {
    const Thread* t = currentThread();
    const bool canReply = t && t->canReply;
    const bool changedState = reply->replyEnabled != canReply;
    reply->replyEnabled = canReply;
    reply->setAlphaValue(canReply ? 1.0 : 0.6);
    // canReply is true just when t is set, so t can be used here without another check. The handle
    // stands in for an empty name.
    if (canReply) reply->placeholder = "Reply to " + (t->name.empty() && t->handle ? *t->handle : t->name) + "\u2026";
    else if (t && t->isGroup) reply->placeholder = "Group threads are read-only here";
    else reply->placeholder = current ? "This provider won't send to this conversation" : "Pick a conversation";
    reply->setNeedsDisplay();
    return changedState;
}

void MessagesTile::startReply(const Message& message) {
    replyingTo = message;
    layoutViews();
    window->makeFirstResponder(reply.get());
}

void MessagesTile::cancelReplyTo() {
    replyingTo.reset();
    layoutViews();
}

// Shows the reaction at once and tells the provider afterwards; a failure takes it back.
void MessagesTile::react(const Message& message, const std::optional<std::string>& emoji) {
    const Thread* t = currentThread();
    if (!current || !supports("reactions") || !t || !t->canReply) {
        note("REACTIONS AREN'T SUPPORTED BY THIS PROVIDER YET");
        return;
    }
    const std::string thread = *current;
    // Recorded as well as drawn, because loadThread() replaces the messages and lays the recorded
    // reactions over the new ones. Both places use the run loop's clock.
    pendingReactions.record(message.id, emoji, RunLoop::main().now());
    pendingReactions.overlay(messages, RunLoop::main().now());
    renderThread(false);
    auto me = weak();
    const std::string messageID = message.id;
    feed->call(MessagesVerbs::react(thread, messageID, emoji), std::nullopt, MessagesVerbs::requestTimeout,
         [me, thread, messageID](std::int32_t status, std::string output) {
             auto t = me.lock();
             if (!t || t->closed || status == 0) return;
             // Forgotten before the reload below, which would otherwise lay the rejected reaction
             // over the fresh messages again.
             t->pendingReactions.forget(messageID);
             t->fail(status, output, "react in thread " + thread);
             // The provider's own view of the reactions comes back.
             if (t->current && *t->current == thread) t->loadThread(thread);
         });
}

// The two callbacks double as switches: a set callback means the action is offered for the open
// conversation. Both need a conversation that can be answered as well as the matching capability.
void MessagesTile::refreshReactability() {
    const Thread* t = currentThread();
    const bool writable = t && t->canReply;
    const bool reacting = writable && supports("reactions");
    const bool quoting = writable && supports("quote_reply");
    const bool changed = reacting != static_cast<bool>(threadView->onReact) || quoting != static_cast<bool>(threadView->onReplyTo);
    auto me = weak();
    if (reacting)
        threadView->onReact = [me](const Message& m, const std::optional<std::string>& emoji) {
            if (auto tile = me.lock(); tile && !tile->closed) tile->react(m, emoji);
        };
    else
        threadView->onReact = nullptr;
    if (quoting)
        threadView->onReplyTo = [me](const Message& m) {
            if (auto tile = me.lock(); tile && !tile->closed) tile->startReply(m);
        };
    else
        threadView->onReplyTo = nullptr;
    // Rendering is forced because the rows themselves may be equal, and renderThread() would then
    // skip the new layout.
    if (changed) renderThread(true);
}

}  // namespace vorn
