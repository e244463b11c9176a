#pragma once
// The rights of one connection to a holder, in ascending order.
#include <cstdint>
#include <string_view>

namespace quon {

enum class ViewerRole : std::uint8_t { viewer = 0, driver = 1, answerer = 2, owner = 3, legacy = 4 };

// "viewer", "driver", "answerer", "owner" or "legacy".
std::string_view role_word(ViewerRole role);

// The role a hello declares with its "role" word: owner, answerer or driver; viewer for any other word.
ViewerRole declared_role(std::string_view word);

inline bool role_at_least(ViewerRole role, ViewerRole needed) {
    return static_cast<std::uint8_t>(role) >= static_cast<std::uint8_t>(needed);
}

}  // namespace quon
