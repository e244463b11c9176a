#include "VornCore/tollo/Tollo.h"

#include <algorithm>

#include "VornCore/text/UnicodeText.h"

namespace vorn::Tollo {

int64_t Channel::attention() const {
    if (!known) return 0;
    int64_t count = int64_t(decisions.size());
    for (const auto& claim : claims)
        if (claim.needsEyes()) ++count;
    for (const auto& seat : seats)
        if (seat.state == "blocked") ++count;
    return count;
}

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
    return !channels.empty() && std::none_of(channels.begin(), channels.end(), [](const Channel& c) { return c.known; });
}

const Channel* Snapshot::channel(std::string_view name) const {
    for (const auto& c : channels)
        if (c.name == name) return &c;
    return nullptr;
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

std::vector<Need> needs(const Snapshot& snapshot) {
    std::vector<Need> out;
    for (const auto& c : snapshot.channels) {
        if (!c.known) continue;
        for (const auto& d : c.decisions)
            out.push_back({d.escalated ? Need::Kind::escalated : Need::Kind::decision, c.name, d.title,
                           d.authority ? "NEEDS " + UnicodeText::upper(*d.authority) : "ANYONE MAY ANSWER", d});
        for (const auto& claim : c.claims) {
            if (!claim.needsEyes()) continue;
            std::string detail = UnicodeText::upper(claim.state) + " \u00b7 " + claim.holder;
            if (claim.note) detail += " \u00b7 " + *claim.note;
            out.push_back({claim.state == "conflict" ? Need::Kind::conflict : Need::Kind::stalled, c.name, claim.claimId,
                           detail, std::nullopt});
        }
        for (const auto& seat : c.seats)
            if (seat.state == "blocked")
                out.push_back({Need::Kind::blocked, c.name, seat.actor + " is blocked", seat.on.value_or(""), std::nullopt});
    }
    std::stable_sort(out.begin(), out.end(), [](const Need& a, const Need& b) { return int(a.kind) < int(b.kind); });
    return out;
}

std::string decideLine(const Decision& decision, std::string_view choice, std::string_view channel) {
    return "tollo decide --nonce " + decision.nonce + " --choice " + std::string(choice) + " --channel " +
           std::string(channel);
}

}  // namespace vorn::Tollo
