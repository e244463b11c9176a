/*
 * Merges two state words into one, where an exited holder overrides whatever the agent says.
 */
#include "VornCore/agents/TermState.h"

namespace vorn::TermState {

std::string shown(const std::optional<std::string>& held, const std::optional<std::string>& claude) {
    std::string h = held.value_or("idle");
    if (h == "exited") return h;
    if (!claude) return h;
    const std::string& c = *claude;
    if (c == "waiting") return "waiting";
    if (c == "busy") return "working";
    // A holder that is waiting outranks an idle agent, while a holder that is working gives way to
    // it.
    if (c == "idle") return h == "waiting" ? "waiting" : "idle";
    if (!c.empty()) return c;
    return h;
}

}  // namespace vorn::TermState
