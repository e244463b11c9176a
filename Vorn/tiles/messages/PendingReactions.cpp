/*
 * Keeps each sent reaction by message id with an expiry 60 seconds after it was recorded, and
 * overlay rewrites the caller's messages in place.
 */
#include "Vorn/tiles/messages/PendingReactions.h"

#include <algorithm>

#include "VornCore/messages/MessagesDisplay.h"

namespace vorn {

void PendingReactions::record(const std::string& messageID, const std::optional<std::string>& emoji, double now) {
    entries_[messageID] = Entry{emoji, now + 60};
}

void PendingReactions::overlay(std::vector<MessagesProvider::Message>& messages, double now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto m = std::find_if(messages.begin(), messages.end(), [&](const auto& x) { return x.id == it->first; });
        // The message may be loaded later, so its entry waits; the sweep after the loop removes it
        // once expired.
        if (m == messages.end()) {
            ++it;
        } else if (it->second.until < now || MessagesProvider::reflects(it->second.emoji, m->reactions)) {
            it = entries_.erase(it);
        } else {
            m->reactions = MessagesProvider::applyingMine(it->second.emoji, m->reactions);
            ++it;
        }
    }
    // Catches expired entries whose message was not among those loaded.
    std::erase_if(entries_, [now](const auto& entry) { return entry.second.until < now; });
}

}  // namespace vorn
