#pragma once
// The lane's event lines: numbering, and the ring of the last 2000 lines kept for replay.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "quon-zire/translators/TranslatedEvent.h"

namespace quon {

class LaneEventRing {
public:
    static constexpr std::size_t kKeptLines = 2000;

    // Numbers `event`, writes its line (with "pending" when it opens a prompt) and keeps it.
    std::string add(const TranslatedEvent& event);
    // The kept lines numbered above `since`, oldest first.
    std::vector<std::string> since(std::uint64_t since) const;
    // The number of lines emitted so far: the last sequence number.
    std::uint64_t seq() const { return seq_; }

private:
    std::deque<std::string> lines_;
    std::uint64_t seq_ = 0;
};

}  // namespace quon
