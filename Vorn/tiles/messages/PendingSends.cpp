/*
 * Holds sent replies in a map by key and, for one thread at a time, works out which still need a
 * bubble of their own.
 */
#include "Vorn/tiles/messages/PendingSends.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// The pointer lasts until its entry is erased, which toShow may do.
PendingSends::Entry* PendingSends::find(const std::string& key) {
    const auto it = entries_.find(key);
    return it != entries_.end() ? &it->second : nullptr;
}

std::vector<MessagesProvider::Message> PendingSends::toShow(const std::string& thread, const std::vector<Message>& loaded,
                                                            double now) {
    std::vector<Message> out;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const auto& [owner, msg] = it->second;
        if (owner != thread) {
            ++it;
            continue;
        }
        const std::string status = msg.status.value_or("");
        // The prefix test takes in any status that starts with "failed"; a missing status is not
        // sticky.
        const bool sticky = status == "pending" || status.rfind("failed", 0) == 0;
        const bool matched = std::any_of(loaded.begin(), loaded.end(), [&](const Message& m) {
            return m.dir == Message::Direction::outbound && m.text == msg.text && std::abs(m.ts - msg.ts) < 120;
        });
        if (!sticky && (matched || now - msg.ts > 180)) {
            it = entries_.erase(it);
            continue;
        }
        // A sticky entry with a match stays stored but is not shown twice.
        if (!matched) out.push_back(msg);
        ++it;
    }
    std::stable_sort(out.begin(), out.end(), [](const Message& a, const Message& b) { return a.ts < b.ts; });
    return out;
}

}  // namespace vorn
