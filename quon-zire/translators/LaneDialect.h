#pragma once
// The per-vendor part of an agent lane: it reads the vendor's output line by line and keeps what the
// lane needs to know of the vendor (its state, its session identifier, the lines it could not use).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zire/common/AgentKind.h"
#include "quon-zire/translators/LaneState.h"
#include "quon-zire/translators/TranslatedEvent.h"

namespace quon {

class LaneDialect {
public:
    virtual ~LaneDialect() = default;

    virtual AgentKind kind() const = 0;
    // One line of vendor output (without its newline) as session events, in order; changes the
    // dialect. Never fails: a line that means nothing to the lane gives an empty list. Every dialect
    // opens alike: a blank line gives nothing, a line that is not one JSON text is counted as dropped,
    // and the value read goes to the dialect's own `translate_value`.
    std::vector<TranslatedEvent> translate(std::string_view line);
    virtual LaneState state() const = 0;
    // Vendor lines the dialect dropped: lines it could not read, and lines it does not know.
    std::uint64_t dropped() const { return dropped_; }
    // The vendor's session or thread identifier; empty or a "quon-" placeholder before the vendor
    // reported one.
    virtual const std::string& vendor_session_id() const = 0;
    // The vendor process ended: the requests it had open can no longer be answered. Forgets them and
    // leaves BLOCKED (for IDLE), so that the lane does not wait for an answer for ever.
    virtual void vendor_exited() = 0;

protected:
    using Events = std::vector<TranslatedEvent>;

    // The dialect's reading of one line that parsed as `value` (any JSON value; `line` is its text).
    virtual void translate_value(std::string_view line, const nlohmann::json& value, Events& out) = 0;
    // Counts the line being translated as dropped.
    void drop() { ++dropped_; }
    // Appends one event of this dialect, in the vendor session known now, stamped `ts` or now.
    void emit(Events& out, std::optional<std::string> ts, AgentEvent event,
              std::optional<PromptAttachment> prompt = std::nullopt) const;

private:
    std::uint64_t dropped_ = 0;
};

}  // namespace quon
