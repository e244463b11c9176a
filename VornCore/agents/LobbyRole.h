#pragma once
// What a viewer attached to a holder's session may do, in rising order of rights.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/text/RawValue.h"

namespace vorn {

// The enumerator values are the raw values.
enum class LobbyRole : int { viewer = 0, driver = 1, answerer = 2, owner = 3 };
inline constexpr LobbyRole kLobbyRoleCases[]{LobbyRole::viewer, LobbyRole::driver, LobbyRole::answerer,
                                             LobbyRole::owner};
constexpr std::span<const LobbyRole> rawCases(LobbyRole) { return kLobbyRoleCases; }

namespace LobbyRoles {

// Exactly "viewer", "driver", "answerer" or "owner".
std::optional<LobbyRole> fromName(std::string_view name);
std::string_view name(LobbyRole r);
// Every role but the viewer may send input.
bool canType(LobbyRole r);
// The `mode` word of a `hello` for the role: "read_only" for the viewer, else "driver".
std::string_view holderMode(LobbyRole r);
// The owner when the owner's login is known and equals `login` exactly.
std::optional<LobbyRole> resolve(std::string_view login, std::string_view owner);

// The `hello` op that declares the role to a holder. It names the role as well as the mode: the holder
// takes the rights from `role`, and without one a viewer could not type whatever its mode.
nlohmann::json hello(LobbyRole r, std::string_view actor);

}  // namespace LobbyRoles

// Roles compare by their rights (the enumeration's order), so `<` and `>` work directly.

}  // namespace vorn
