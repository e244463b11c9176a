#pragma once
// The sources the switcher offers and the one picked. A source once seen healthy is remembered and
// keeps its tab while it is down; the pick is stored for the next start, and a pick the provider no
// longer offers shows all for now without forgetting the stored one.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/messages/MessagesProvider.h"

namespace vorn {

class MessagesSources {
public:
    using Thread = MessagesProvider::Thread;

    // Starts with the stored pick.
    MessagesSources();

    // Remembers the healthy sources and makes the tabs anew.
    void refresh(const std::optional<MessagesProvider::Health>& health, const std::vector<Thread>& threads);
    // The switcher's segment: 0 is all, 1… the tabs in order; stored.
    void pick(int segment);
    // The listed conversations the pick shows.
    std::vector<Thread> shown(const std::vector<Thread>& threads) const;
    // The tab of the pick, 1…; 0 for all.
    int segment() const;

    const std::optional<std::string>& picked() const { return picked_; }
    // The tabs after "ALL", in segment order; none: no switcher.
    const std::vector<MessagesProvider::Health::Source>& tabs() const { return tabs_; }

private:
    std::optional<std::string> picked_;
    std::vector<MessagesProvider::Health::Source> tabs_;
};

}  // namespace vorn
