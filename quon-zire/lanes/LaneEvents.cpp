#include "quon-zire/lanes/LaneEvents.h"

namespace quon {

std::string LaneEventRing::add(const TranslatedEvent& event) {
    LaneKeys keys;
    keys.source = std::string(agent_kind_word(event.source));
    if (event.prompt) keys.pending = static_cast<const PendingPrompt&>(*event.prompt);
    keys.seq = ++seq_;
    std::string line = write_event_line(event.entry, keys).text;
    if (lines_.size() >= kKeptLines) lines_.pop_front();
    lines_.push_back(line);
    return line;
}

std::vector<std::string> LaneEventRing::since(std::uint64_t since) const {
    std::vector<std::string> out;
    std::uint64_t number = seq_ - lines_.size();  // the number before the oldest kept line
    for (const auto& line : lines_)
        if (++number > since) out.push_back(line);
    return out;
}

}  // namespace quon
