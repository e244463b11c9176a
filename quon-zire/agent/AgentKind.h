#pragma once
// Which vendor agent tool a lane drives, and the lane state its dialect reports.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quon {

// The vendor agent tools. The word of a kind is also its default program name and the "source" of
// every event line the lane emits.
enum class AgentKind : std::uint8_t { claude = 0, codex = 1, grok = 2, drane = 3 };

// What the lane's vendor is doing, as its dialect sees it from the vendor's output.
enum class LaneState : std::uint8_t { WORKING = 0, BLOCKED = 1, IDLE = 2, EXITED = 3 };

std::string_view rawValue(AgentKind kind);   // "claude", "codex", "grok", "drane"
std::string_view rawValue(LaneState state);  // "WORKING", "BLOCKED", "IDLE", "EXITED"

template <class E>
std::optional<E> fromRaw(std::string_view word);
template <>
std::optional<AgentKind> fromRaw<AgentKind>(std::string_view word);
template <>
std::optional<LaneState> fromRaw<LaneState>(std::string_view word);

}  // namespace quon
