#pragma once
// What an agent says of its own work: ready for someone else's step, handed off, about to take one
// next step, blocked, or done. The rules of what each state demands, when a declaration goes stale,
// the board's label and the declaration's file form. Pure; the agent-state store keeps the files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/transcripts/IsoDate.h"

namespace vorn {

struct AgentDeclaration {
    enum class State { ready, handoff, next, blocked, done };
    static std::string_view word(State state);
    // Exactly one of the five lower-case words; anything else gives none.
    static std::optional<State> stateFromWord(std::string_view word);

    int v = 1;
    std::string session;
    std::int64_t pid = 0;
    State state = State::ready;
    std::optional<std::string> summary;
    std::optional<std::string> next;
    std::optional<std::string> by;
    std::optional<std::string> evidence;
    std::optional<std::string> looked;
    Date at{};
    bool sawIdle = false;

    AgentDeclaration() = default;
    AgentDeclaration(std::string session, std::int64_t pid, State state, std::optional<std::string> summary,
                     std::optional<std::string> next, std::optional<std::string> by,
                     std::optional<std::string> evidence, std::optional<std::string> looked, Date at);
    bool operator==(const AgentDeclaration&) const = default;

    // None when the declaration may be made, else the text that tells the agent what is missing or
    // wrong.
    static std::optional<std::string> refusal(State state, const std::optional<std::string>& summary,
                                              const std::optional<std::string>& next,
                                              const std::optional<std::string>& by,
                                              const std::optional<std::string>& evidence,
                                              const std::optional<std::string>& looked);

    // One sighting of the agent's status word; false when the declaration is stale (the agent was
    // seen idle after declaring and has started a new turn).
    bool observe(std::string_view status);

    std::string label() const;

    // The file form: pretty, keys sorted, absent texts left out, "at" to the second in UTC.
    static std::optional<AgentDeclaration> decode(std::string_view data);
    std::optional<std::string> encoded() const;
};

}  // namespace vorn
