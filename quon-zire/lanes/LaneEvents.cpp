/*
 * Numbers event lines from 1 and keeps the newest for replay. Kept lines have consecutive numbers
 * ending at seq_, so a line's number follows from its position and is not stored.
 */
#include "quon-zire/lanes/LaneEvents.h"

#include <algorithm>

namespace quon {

std::string LaneEventRing::add(const TranslatedEvent& event) {
    LaneKeys keys;
    keys.source = std::string(agent_kind_word(event.source));
    if (event.prompt) keys.pending = static_cast<const PendingPrompt&>(*event.prompt);
    keys.seq = ++seq_;
    std::string line = write_event_line(event.entry, keys).text;
    lines_.push_back(line);
    bytes_ += line.size();
    // Both limits drop from the front, but the last line stays even if it alone exceeds the byte
    // limit.
    while (lines_.size() > 1 && (lines_.size() > kKeptLines || bytes_ > kKeptBytes)) {
        bytes_ -= lines_.front().size();
        lines_.pop_front();
    }
    return line;
}

std::vector<std::string> LaneEventRing::since(std::uint64_t since) const {
    std::vector<std::string> out;
    std::uint64_t number = seq_ - lines_.size();  // the number before the oldest kept line
    for (const auto& line : lines_)
        if (++number > since) out.push_back(line);
    return out;
}

KeptLines LaneEventRing::since(std::uint64_t since, std::size_t max_bytes) const {
    KeptLines out;
    std::uint64_t oldest = seq_ - lines_.size() + 1;
    // Starts at the oldest kept line if the viewer is further behind: with seq_ 2500 and 2000
    // lines, since 10 starts at 501.
    std::uint64_t number = std::max(since + 1, oldest);
    std::size_t taken = 0;
    for (; number <= seq_; ++number) {
        const std::string& line = lines_[static_cast<std::size_t>(number - oldest)];
        if (!out.lines.empty() && taken + line.size() > max_bytes) break;
        taken += line.size();
        out.lines.push_back(line);
        out.last_seq = number;
    }
    return out;
}

}  // namespace quon
