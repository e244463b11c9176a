/*
 * Maps roles to their names and modes and builds the greeting from both. fromName searches through
 * name, so the two directions can't disagree.
 */
#include "VornCore/agents/LobbyRole.h"

#include <nlohmann/json.hpp>

namespace vorn::LobbyRoles {

std::optional<LobbyRole> fromName(std::string_view n) {
    for (LobbyRole r : allCases<LobbyRole>())
        if (name(r) == n) return r;
    return std::nullopt;
}

std::string_view name(LobbyRole r) {
    switch (r) {
        case LobbyRole::viewer: return "viewer";
        case LobbyRole::driver: return "driver";
        case LobbyRole::answerer: return "answerer";
        case LobbyRole::owner: return "owner";
    }
    // Reached only by a value outside the enumeration, which is named as the role with the fewest
    // rights.
    return "viewer";
}

bool canType(LobbyRole r) { return r != LobbyRole::viewer; }

std::string_view holderMode(LobbyRole r) { return r == LobbyRole::viewer ? "read_only" : "driver"; }

std::optional<LobbyRole> resolve(std::string_view login, std::string_view owner) {
    // Without the empty check, an empty login would equal an unknown owner and be granted
    // ownership.
    if (owner.empty() || login != owner) return std::nullopt;
    return LobbyRole::owner;
}

nlohmann::json hello(LobbyRole r, std::string_view actor) {
    return {{"op", "hello"}, {"mode", holderMode(r)}, {"role", name(r)}, {"actor", actor}};
}

}  // namespace vorn::LobbyRoles
