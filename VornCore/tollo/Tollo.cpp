/*
 * Works out what the panel asks of a snapshot: counts, the attention label, blackout, the order by
 * activity and lookup by name. Each call computes its result anew from the channel lists, so
 * nothing has to be refreshed after a snapshot changes. The rest turns a refusal into its line for
 * the user and converts need kinds to names and from numbers.
 */
#include "VornCore/tollo/Tollo.h"

#include <algorithm>

namespace vorn::Tollo {

int64_t Channel::attention() const {
    if (!known) return 0;
    int64_t count = int64_t(decisions.size());
    for (const auto& claim : claims)
        if (claim.needsEyes()) ++count;
    // Only the state text counts; a seat's stalled flag adds nothing. Two decisions, one stalled
    // claim and one blocked seat give 4.
    for (const auto& seat : seats)
        if (seat.state == "blocked") ++count;
    return count;
}

// Counts listener entries, not actors: one actor holding three channels adds 3. Every entry is
// either held or deaf, so both counts together give all listeners.
int64_t Snapshot::held() const {
    int64_t count = 0;
    for (const auto& c : channels)
        for (const auto& l : c.listeners)
            if (l.held()) ++count;
    return count;
}

int64_t Snapshot::deaf() const {
    int64_t count = 0;
    for (const auto& c : channels)
        for (const auto& l : c.listeners)
            if (!l.held()) ++count;
    return count;
}

int64_t Snapshot::requests() const {
    int64_t count = 0;
    for (const auto& c : channels) count += int64_t(c.requests.size());
    return count;
}

std::string Snapshot::attentionLabel() const {
    return std::to_string(attentionCount) + (unknownChannels.empty() ? "" : "?");
}

bool Snapshot::blackout() const {
    // none_of is true for an empty list, so without the first test a fleet with no channels would
    // read as a blackout.
    return !channels.empty() && std::none_of(channels.begin(), channels.end(), [](const Channel& c) { return c.known; });
}

std::vector<Channel> Snapshot::byActivity() const {
    std::vector<Channel> out = channels;
    // Times 50, none and 90 come out as 90, 50, none. Two channels without a time compare equal
    // here and fall through to the name.
    std::stable_sort(out.begin(), out.end(), [](const Channel& a, const Channel& b) {
        // No time counts as the earliest time there is.
        if (a.lastAt != b.lastAt) {
            if (!a.lastAt) return false;
            if (!b.lastAt) return true;
            return *a.lastAt > *b.lastAt;
        }
        return a.name < b.name;  // byte order of UTF-8 is code-point order
    });
    return out;
}

// The pointer leads into this snapshot's own vector and ends with it or with a change to that
// vector. Of two equal names the first is found.
const Channel* Snapshot::channel(std::string_view name) const {
    for (const auto& c : channels)
        if (c.name == name) return &c;
    return nullptr;
}

std::string Refusal::line() const {
    switch (kind) {
        case Kind::shape:
            return "radar shape " + (shapeNumber ? std::to_string(*shapeNumber) : std::string("?")) +
                   " \u2014 this Vorn reads shape " + std::to_string(Tollo::shape) + "; update Vorn";
        case Kind::malformed: return "radar document is missing " + field;
        case Kind::notJSON: break;
    }
    return "the poll did not print a radar document";
}

std::string_view kindName(Need::Kind kind) {
    switch (kind) {
        case Need::Kind::escalated: return "escalated";
        case Need::Kind::decision: return "decision";
        case Need::Kind::conflict: return "conflict";
        case Need::Kind::blocked: return "blocked";
        case Need::Kind::stalled: return "stalled";
    }
    return "decision";
}

std::optional<Need::Kind> kindFromRaw(int raw) {
    // The upper limit must follow the enum: 4 is stalled, and a sixth kind would be rejected until
    // it is raised.
    if (raw < 0 || raw > 4) return std::nullopt;
    return Need::Kind(raw);
}

}  // namespace vorn::Tollo
