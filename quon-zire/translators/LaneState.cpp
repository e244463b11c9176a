/*
 * Converts lane states to their words and back through one table, whose order must match the
 * enumerator values because the index is the state's number.
 */
#include "quon-zire/translators/LaneState.h"

#include <array>

namespace quon {
namespace {

constexpr std::array<std::string_view, 4> kStateWords = {"WORKING", "BLOCKED", "IDLE", "EXITED"};

}  // namespace

std::string_view rawValue(LaneState state) { return kStateWords[static_cast<std::size_t>(state)]; }

template <>
std::optional<LaneState> fromRaw<LaneState>(std::string_view word) {
    for (std::size_t i = 0; i < kStateWords.size(); ++i) {
        if (kStateWords[i] == word) return static_cast<LaneState>(i);
    }
    // Matching is exact, so "idle" gives none.
    return std::nullopt;
}

}  // namespace quon
