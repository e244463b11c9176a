/*
 * Turns the two enumerations into their written names and back. Each name array is indexed by the
 * enumerator's value, so it must keep the order in which the header declares the enumerators.
 */
#include "quon-zera/AgentEvent.h"

namespace quon {
namespace {

constexpr std::array<std::string_view, 6> kStopReasonNames = {"end_turn", "max_tokens", "tool_use",
                                                              "stop",     "error",      "cancelled"};
constexpr std::array<std::string_view, 5> kToolTierNames = {"safe", "net", "project_write", "shell", "destructive"};

// The position of the match becomes the enumerator: "net" is found at 1, which is ToolTier::net.
// Case counts, so "Net" gives none.
template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(StopReason value) { return kStopReasonNames[static_cast<std::size_t>(value)]; }
std::string_view rawValue(ToolTier value) { return kToolTierNames[static_cast<std::size_t>(value)]; }

template <>
std::optional<StopReason> fromRaw<StopReason>(std::string_view name) {
    return find_name<StopReason>(kStopReasonNames, name);
}
template <>
std::optional<ToolTier> fromRaw<ToolTier>(std::string_view name) {
    return find_name<ToolTier>(kToolTierNames, name);
}

}  // namespace quon
