#pragma once
// What a lane's vendor is doing, as its dialect sees it from the vendor's output.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quon {

enum class LaneState : std::uint8_t { WORKING = 0, BLOCKED = 1, IDLE = 2, EXITED = 3 };

std::string_view rawValue(LaneState state);  // "WORKING", "BLOCKED", "IDLE", "EXITED"

template <class E>
std::optional<E> fromRaw(std::string_view word);
template <>
std::optional<LaneState> fromRaw<LaneState>(std::string_view word);

}  // namespace quon
