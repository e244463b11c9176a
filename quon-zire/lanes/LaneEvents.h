#pragma once
// The lane's event lines: numbering, and the ring of the last lines kept for replay (at most 2000
// lines and at most 8 MiB of them, so that a session of large tool results stays cheap to replay).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "quon-zire/lanes/HolderLane.h"
#include "quon-zire/translators/TranslatedEvent.h"

namespace quon {

class LaneEventRing {
public:
    static constexpr std::size_t kKeptLines = 2000;
    // The newest line is always kept, however large.
    static constexpr std::size_t kKeptBytes = 8u << 20;

    // Numbers `event`, writes its line (with "pending" when it opens a prompt) and keeps it.
    std::string add(const TranslatedEvent& event);
    // The kept lines numbered above `since`, oldest first.
    std::vector<std::string> since(std::uint64_t since) const;
    // The same lines in order, but only as many as fit in `max_bytes` (at least one when any is
    // left), with the number of the last one given.
    KeptLines since(std::uint64_t since, std::size_t max_bytes) const;
    std::size_t kept_bytes() const { return bytes_; }
    // The number of lines emitted so far: the last sequence number.
    std::uint64_t seq() const { return seq_; }

private:
    std::deque<std::string> lines_;
    std::uint64_t seq_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace quon
