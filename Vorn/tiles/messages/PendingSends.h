#pragma once
// The replies sent from the tile that the provider's list does not hold yet: shown at once as
// bubbles, keyed first by a local key and then by the provider's send id, their status followed until
// delivered or failed. A delivered one goes once the loaded messages hold it (same text, outbound,
// within two minutes) or three minutes on; a pending or failed one stays.
#include <map>
#include <string>
#include <vector>

#include "VornCore/messages/MessagesProvider.h"

namespace vorn {

class PendingSends {
public:
    using Message = MessagesProvider::Message;
    struct Entry {
        std::string thread;
        Message msg;
    };

    void add(const std::string& key, const std::string& thread, const Message& msg) { entries_[key] = Entry{thread, msg}; }
    void remove(const std::string& key) { entries_.erase(key); }
    // The entry under `key`, or none.
    Entry* find(const std::string& key);
    // The ones of `thread` still to show over `loaded`, oldest first, dropping those that need not stay.
    std::vector<Message> toShow(const std::string& thread, const std::vector<Message>& loaded, double now);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::map<std::string, Entry> entries_;
};

}  // namespace vorn
