/*
 * Stores an end time per conversation: take sets or clears it, and refresh drops the expired ones
 * before composing the open conversation's line.
 */
#include "Vorn/tiles/messages/TypingNotices.h"

namespace vorn {

void TypingNotices::take(const std::vector<MessagesProvider::Typing>& typing, double now) {
    for (const auto& t : typing) {
        if (t.on) until_[t.thread] = now + 6;
        else until_.erase(t.thread);
    }
}

void TypingNotices::forget(const std::set<std::string>& ids) {
    for (const auto& id : ids) until_.erase(id);
}

bool TypingNotices::refresh(const std::optional<std::string>& current, const MessagesProvider::Thread* listed, double now) {
    for (auto it = until_.begin(); it != until_.end();) it = it->second <= now ? until_.erase(it) : std::next(it);
    std::string text;
    if (current && until_.count(*current)) {
        // Without a list entry there is no name to use, so the previous line stays, or a bare
        // ellipsis.
        text = listed ? (listed->isGroup ? "Someone" : (listed->name.empty() && listed->handle ? *listed->handle : listed->name)) +
                            " is typing\u2026"
                      : (text_.empty() ? "\u2026" : text_);
    }
    // A changed name alone gives false.
    const bool shownChanged = text.empty() != text_.empty();
    text_ = std::move(text);
    return shownChanged;
}

}  // namespace vorn
