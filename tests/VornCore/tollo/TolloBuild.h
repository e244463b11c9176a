/*
 * Makes radar records in memory, so that tests of derived values need no JSON fixture. Each
 * builder takes the fields a test is likely to vary and gives the rest defaults, such as a channel
 * that is known and has no last time. The functions are inline so that several test sources can
 * include them without clashing at link time.
 */
#pragma once
// Short builders of radar records for tests.
#include "VornCore/tollo/Tollo.h"

namespace vorn::Tollo::build {

inline Channel channel(std::string name, bool known = true, std::optional<double> lastAt = std::nullopt) {
    Channel c;
    c.name = std::move(name);
    c.known = known;
    c.lastAt = lastAt;
    return c;
}

inline Listener listener(std::string actor, std::string state, std::optional<int64_t> ageS = std::nullopt) {
    Listener l;
    l.actor = std::move(actor);
    l.state = std::move(state);
    l.ageS = ageS;
    return l;
}

inline Claim claim(std::string id, std::string holder, std::string state, std::optional<std::string> note = std::nullopt) {
    Claim c;
    c.claimId = std::move(id);
    c.holder = std::move(holder);
    c.state = std::move(state);
    c.note = std::move(note);
    return c;
}

inline Decision decision(std::string nonce, std::string title, std::vector<std::string> choices = {}, bool escalated = false,
                         std::optional<std::string> authority = std::nullopt) {
    // The initializers follow the order of the struct's members, not that of the parameters:
    // authority comes third here but last in the signature. Reordering the members means changing
    // this line too.
    return Decision{std::move(nonce), std::move(title), std::move(authority), std::move(choices), escalated};
}

inline SeatStatus seatRow(std::string actor, std::string state, std::optional<std::string> on = std::nullopt,
                          bool stalled = false) {
    SeatStatus s;
    s.actor = std::move(actor);
    s.state = std::move(state);
    s.on = std::move(on);
    s.stalled = stalled;
    return s;
}

inline Request request(std::string id, std::string title, int64_t seconders = 0) {
    return Request{std::move(id), std::move(title), seconders};
}

}  // namespace vorn::Tollo::build
