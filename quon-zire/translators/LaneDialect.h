#pragma once
// The per-vendor part of an agent lane: it reads the vendor's output line by line and keeps what the
// lane needs to know of the vendor (its state, its session identifier, the lines it could not use).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quon-zire/common/AgentKind.h"
#include "quon-zire/translators/LaneState.h"
#include "quon-zire/translators/TranslatedEvent.h"

namespace quon {

class LaneDialect {
public:
    virtual ~LaneDialect() = default;

    virtual AgentKind kind() const = 0;
    // One line of vendor output (without its newline) as session events, in order; changes the
    // dialect. Never fails: a line that means nothing to the lane gives an empty list.
    virtual std::vector<TranslatedEvent> translate(std::string_view line) = 0;
    virtual LaneState state() const = 0;
    // Vendor lines the dialect dropped, by its own rules.
    virtual std::uint64_t dropped() const = 0;
    // The vendor's session or thread identifier; empty or a "quon-" placeholder before the vendor
    // reported one.
    virtual const std::string& vendor_session_id() const = 0;
    // The vendor process ended: the requests it had open can no longer be answered. Forgets them and
    // leaves BLOCKED (for IDLE), so that the lane does not wait for an answer for ever.
    virtual void vendor_exited() = 0;
};

}  // namespace quon
