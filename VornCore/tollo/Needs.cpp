// The two ordered views of a radar read: what needs the user, and who sits where.
#include <algorithm>
#include <map>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/tollo/Tollo.h"

namespace vorn::Tollo {

// Collects decisions, then claims, then blocked seats for each channel, and sorts by kind at the
// end.
std::vector<Need> needs(const Snapshot& snapshot) {
    std::vector<Need> out;
    for (const auto& c : snapshot.channels) {
        // A channel that is not known adds no needs, whatever lists it holds.
        if (!c.known) continue;
        for (const auto& d : c.decisions)
            out.push_back({d.escalated ? Need::Kind::escalated : Need::Kind::decision, c.name, d.title,
                           d.authority ? "NEEDS " + UnicodeText::upper(*d.authority) : "ANYONE MAY ANSWER", d});
        for (const auto& claim : c.claims) {
            // Of the claims that need eyes, those in any state but "conflict" are filed as
            // stalled; the detail text still shows the real state.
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
    // The order of the enumerators in Need::Kind is the order of urgency. The sort is stable, so
    // needs of one kind keep the snapshot's channel order.
    std::stable_sort(out.begin(), out.end(), [](const Need& a, const Need& b) { return int(a.kind) < int(b.kind); });
    return out;
}

int64_t Seat::held() const {
    return std::count_if(posts.begin(), posts.end(), [](const Post& p) { return p.held; });
}

int64_t Seat::deaf() const { return int64_t(posts.size()) - held(); }

// Gathers listeners and seat rows from all channels into one Seat per actor, then puts the seats
// that hear least first.
std::vector<Seat> seats(const Snapshot& snapshot) {
    std::map<std::string, Seat> byActor;
    // Creates the seat on first mention, so an actor with only a listener or only a status row
    // still appears.
    auto seatOf = [&](const std::string& actor) -> Seat& {
        Seat& seat = byActor[actor];
        seat.actor = actor;
        return seat;
    };
    for (const auto& c : snapshot.channels) {
        for (const auto& l : c.listeners) seatOf(l.actor).posts.push_back({c.name, l.held(), l.ageS, l.ttlS});
        // If an actor has a status row in several channels, the last one in snapshot order stays.
        for (const auto& row : c.seats) seatOf(row.actor).status = row;
    }
    // 0 is a seat with every post deaf, 1 one with some held, 2 one with all held, and 3 one with
    // no posts at all. Two posts with one held rank 1.
    auto rank = [](const Seat& s) {
        if (s.posts.empty()) return 3;
        const int64_t held = s.held();
        if (held == 0) return 0;
        return held < int64_t(s.posts.size()) ? 1 : 2;
    };
    std::vector<Seat> out;
    for (auto& [actor, seat] : byActor) out.push_back(std::move(seat));
    std::stable_sort(out.begin(), out.end(), [&](const Seat& a, const Seat& b) {
        const int ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : a.actor < b.actor;
    });
    return out;
}

}  // namespace vorn::Tollo
