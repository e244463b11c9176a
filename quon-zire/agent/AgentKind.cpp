/*
 * Converts two enumerations to their words and back with one table each. rawValue uses the
 * enumerator's number as an index and fromRaw casts the index found back, so the tables must list
 * the words in enumerator order, from 0 without gaps.
 */
#include "quon-zire/agent/AgentKind.h"

#include <array>

namespace quon {
namespace {

constexpr std::array<std::string_view, 4> kKindWords = {"claude", "codex", "grok", "drane"};
constexpr std::array<std::string_view, 4> kStateWords = {"WORKING", "BLOCKED", "IDLE", "EXITED"};

template <class E, std::size_t N>
std::optional<E> find_word(const std::array<std::string_view, N>& words, std::string_view word) {
    // The match is exact, case included: "codex" gives index 1, "Codex" gives nothing.
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == word) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(AgentKind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }
std::string_view rawValue(LaneState state) { return kStateWords[static_cast<std::size_t>(state)]; }

template <>
std::optional<AgentKind> fromRaw<AgentKind>(std::string_view word) {
    return find_word<AgentKind>(kKindWords, word);
}

template <>
std::optional<LaneState> fromRaw<LaneState>(std::string_view word) {
    return find_word<LaneState>(kStateWords, word);
}

}  // namespace quon
