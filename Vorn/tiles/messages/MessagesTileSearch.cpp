// The tile's smaller conversation features: searching through the provider, the typing line, the
// quoted reply, whether the open conversation can be answered, and the summary the socket reports.
#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

bool MessagesTile::searchFor(const std::string& text) {
    if (!searchVisible) return false;
    query = std::string(UnicodeText::trimSpaces(text));
    hits.reset();
    list->setNeedsDisplay();
    if (!query.empty()) runSearch();
    return true;
}

void MessagesTile::runSearch() {
    auto me = weak();
    const std::string asked = query;
    call(MessagesVerbs::search(asked), std::nullopt, MessagesVerbs::requestTimeout,
         [me, asked](std::int32_t status, std::string output) {
             auto t = me.lock();
             if (!t || t->closed || t->query != asked) return;
             auto found = status == 0 ? MessagesProvider::searchHits(output)
                                      : Result<std::vector<MessagesProvider::SearchHit>, MessagesProvider::DecodeError>(
                                            tl::unexpected(MessagesProvider::DecodeError::notJSON()));
             if (!found) return t->fail(status == 0 ? 1 : status, output, "search");
             const size_t n = found->size();
             t->hits = std::move(*found);
             t->list->setNeedsDisplay();
             t->note(n == 0 ? "NO MATCH" : std::to_string(n) + (n == 1 ? " RESULT" : " RESULTS"));
         });
}

void MessagesTile::refreshTyping() {
    const double now = RunLoop::main().now();
    for (auto it = typingUntil.begin(); it != typingUntil.end();)
        it = it->second <= now ? typingUntil.erase(it) : std::next(it);
    if (typingUntil.empty() && typingTimer_) {
        RunLoop::main().cancel(typingTimer_);
        typingTimer_ = 0;
    }
    std::string text;
    if (current && typingUntil.count(*current)) {
        const Thread* t = currentThread();
        text = t ? (t->isGroup ? "Someone" : (t->name.empty() && t->handle ? *t->handle : t->name)) + " is typing\u2026"
                 : (typingText.empty() ? "\u2026" : typingText);
    }
    if (text.empty() != typingText.empty()) {
        typingText = text;
        layoutViews();
    } else {
        typingText = text;
        card->setNeedsDisplay();
    }
}

bool MessagesTile::applyReplyState() {
    const Thread* t = currentThread();
    const bool canReply = t && t->canReply;
    const bool changedState = reply->replyEnabled != canReply;
    reply->replyEnabled = canReply;
    reply->setAlphaValue(canReply ? 1.0 : 0.6);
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

nlohmann::json MessagesTile::summary() const {
    auto rows = nlohmann::json::array();
    for (const auto& t : threads)
        rows.push_back({{"id", t.id},
                        {"name", t.name},
                        {"last_ts", t.lastTS},
                        {"unread", unread(t)},
                        {"can_reply", t.canReply},
                        {"is_group", t.isGroup}});
    return rows;
}

}  // namespace vorn
