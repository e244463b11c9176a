#pragma once
// Reactions sent from the tile that the provider's data does not show yet, laid over the loaded
// messages so the bubble changes at once. Each lasts a minute at most, and goes as soon as the
// provider's own reactions reflect it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/messages/MessagesProvider.h"

namespace vorn {

class PendingReactions {
public:
    // `emoji` none: the user's own reaction taken away. A later one replaces the earlier.
    void record(const std::string& messageID, const std::optional<std::string>& emoji, double now);
    void forget(const std::string& messageID) { entries_.erase(messageID); }
    void overlay(std::vector<MessagesProvider::Message>& messages, double now);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        std::optional<std::string> emoji;
        double until = 0;  // main-loop seconds
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace vorn
