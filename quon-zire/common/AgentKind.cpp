/*
 * Turns an agent kind into its word and back through one table, whose order must match the enum's
 * values because the index is the kind.
 */
#include "quon-zire/common/AgentKind.h"

#include <array>

namespace quon {
namespace {
constexpr std::array<std::string_view, 4> kWords = {"claude", "codex", "grok", "drane"};
}

std::string_view agent_kind_word(AgentKind kind) { return kWords.at(static_cast<std::size_t>(kind)); }

std::optional<AgentKind> agent_kind_from_word(std::string_view word) {
    for (std::size_t i = 0; i < kWords.size(); ++i)
        if (kWords[i] == word) return static_cast<AgentKind>(i);
    return std::nullopt;
}

}  // namespace quon
