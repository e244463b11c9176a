#pragma once
// The vendor agent tools a holder can drive as a lane.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quon {

enum class AgentKind : std::uint8_t { claude = 0, codex = 1, grok = 2, drane = 3 };

// "claude", "codex", "grok" or "drane".
std::string_view agent_kind_word(AgentKind kind);

// The kind named exactly (lower case, whole word) by `word`; none for any other text.
std::optional<AgentKind> agent_kind_from_word(std::string_view word);

}  // namespace quon
