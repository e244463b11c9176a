// Reactions sent from the tile: the provider's `react`, a short-lived record laid over the loaded
// messages until the provider's own data shows the change, and whether bubbles offer reacting and
// quoting at all.
#include <algorithm>

#include "Platform/core/RunLoop.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/messages/MessagesVerbs.h"

namespace vorn {

void MessagesTile::react(const Message& message, const std::optional<std::string>& emoji) {
    const Thread* t = currentThread();
    if (!current || !supports("reactions") || !t || !t->canReply) {
        note("REACTIONS AREN'T SUPPORTED BY THIS PROVIDER YET");
        return;
    }
    const std::string thread = *current;
    pendingReactions[message.id] = PendingReaction{emoji, RunLoop::main().now() + 60};
    overlayPendingReactions();
    renderThread(false);
    auto me = weak();
    const std::string messageID = message.id;
    call(MessagesVerbs::react(thread, messageID, emoji), std::nullopt, MessagesVerbs::requestTimeout,
         [me, thread, messageID](std::int32_t status, std::string output) {
             auto t = me.lock();
             if (!t || t->closed || status == 0) return;
             t->pendingReactions.erase(messageID);
             t->fail(status, output, "react in thread " + thread);
             // The provider's own view of the reactions comes back.
             if (t->current && *t->current == thread) t->loadThread(thread);
         });
}

void MessagesTile::overlayPendingReactions() {
    if (pendingReactions.empty()) return;
    const double now = RunLoop::main().now();
    for (auto it = pendingReactions.begin(); it != pendingReactions.end();) {
        auto m = std::find_if(messages.begin(), messages.end(), [&](const Message& x) { return x.id == it->first; });
        if (m == messages.end()) {
            ++it;
        } else if (it->second.until < now || MessagesProvider::reflects(it->second.emoji, m->reactions)) {
            it = pendingReactions.erase(it);
        } else {
            m->reactions = MessagesProvider::applyingMine(it->second.emoji, m->reactions);
            ++it;
        }
    }
    std::erase_if(pendingReactions, [now](const auto& entry) { return entry.second.until < now; });
}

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
    if (changed) renderThread(true);
}

}  // namespace vorn
