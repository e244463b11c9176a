// The tile's smaller conversation features: searching through the provider, the typing line, the
// quoted reply, whether the open conversation can be answered, and the summary the socket reports.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/SearchField.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesListView.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Search text reaches the provider along two paths: searchFor() runs the query at once, while
// typing goes through controlTextDidChange() and a short timer. Both drop the old hits and rebuild
// the list first, and runSearch() rebuilds it again when the answer arrives. The query field is
// the shared state that tells a late answer whether it still matters. The keyboard handler moves
// through the rows while focus stays in the search field. The remaining methods derive the typing
// line, the reply field's state and the JSON rows from the conversation list.
std::string trimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Blank text has to leave here, because substr() throws when asked to start at npos.
    if (first == std::string::npos) return "";
    // For two spaces, "ab" and one space, the first kept index is 2 and the last is 3, so the
    // length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool MessagesTile::searchFor(const std::string& text) {
    if (!searchVisible()) return false;
    search->setStringValue(text);
    query = trimBlanks(text);
    hits.reset();
    rebuildResults();
    // Text made of blanks trims to an empty query, which clears the hits without asking the
    // provider.
    if (!query.empty()) runSearch();
    return true;
}

void MessagesTile::controlTextDidChange(TextField& field) {
    if (&field != search.get()) return;
    query = trimBlanks(search->stringValue());
    // Each change restarts the wait, so the timer that finally fires belongs to the latest text.
    if (searchTimer_) RunLoop::main().cancel(searchTimer_);
    searchTimer_ = 0;
    hits.reset();
    rebuildResults();
    if (query.empty()) return;
    auto me = weak();
    // One provider search 0.25 s after the last keystroke, not one per letter.
    searchTimer_ = RunLoop::main().after(0.25, [me] {
        auto t = me.lock();
        if (!t || t->closed) return;
        t->searchTimer_ = 0;
        t->runSearch();
    });
}

// Returns true for the commands it consumes and false for other fields and selectors.
bool MessagesTile::doCommandBySelector(TextField& field, const std::string& selector) {
    if (&field != search.get()) return false;
    if (selector == "cancelOperation:") {
        search->setStringValue("");
        // A timer left running would call runSearch() with the query that is cleared just below.
        if (searchTimer_) RunLoop::main().cancel(searchTimer_);
        searchTimer_ = 0;
        query.clear();
        hits.reset();
        rebuildResults();
        return true;
    }
    const int rows = list->numberOfRows();
    if (selector == "insertNewline:") {
        if (results && !results->empty()) {
            // With no row selected, Return takes the first result.
            if (list->selectedRow() < 0) list->selectRow(0);
            pickRow(list->selectedRow());
            window->makeFirstResponder(reply.get());
        }
        return true;
    }
    if (selector == "moveDown:" || selector == "moveUp:") {
        // An empty list must skip this block, since std::clamp needs an upper bound that is not
        // below 0. With 5 rows, moving down from row 4 gives clamp(5, 0, 4) and stays on row 4.
        if (rows > 0) {
            const int from = list->selectedRow();
            const int to = from < 0 ? 0 : std::clamp(from + (selector == "moveDown:" ? 1 : -1), 0, rows - 1);
            list->selectRow(to);
            list->scrollRowToVisible(to);
        }
        return true;
    }
    return false;
}

void MessagesTile::runSearch() {
    auto me = weak();
    const std::string asked = query;
    call(MessagesVerbs::search(asked), std::nullopt, MessagesVerbs::requestTimeout,
         [me, asked](std::int32_t status, std::string output) {
             auto t = me.lock();
             // The query may have changed while the provider worked: an answer for "ann" is
             // dropped once the field holds "anna".
             if (!t || t->closed || t->query != asked) return;
             auto found = status == 0 ? MessagesProvider::searchHits(output)
                                      : Result<std::vector<MessagesProvider::SearchHit>, MessagesProvider::DecodeError>(
                                            tl::unexpected(MessagesProvider::DecodeError::notJSON()));
             if (!found) return t->fail(status == 0 ? 1 : status, output, "search");
             t->hits = std::move(*found);
             t->rebuildResults();
             // The count is taken from the rebuilt result rows, not from the hits the provider
             // returned.
             const size_t n = t->results ? t->results->size() : 0;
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
    // The views are laid out again when the typing line appears or disappears; a change of wording
    // needs just a repaint.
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
    // Compared before the new value is stored, so the caller learns whether the field was switched
    // on or off by this call.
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
    // Stored before the layout, so the views are arranged with the quote already set.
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
