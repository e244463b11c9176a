/*
 * Translates between roles and their words.
 */
#include "quon-zire/holder/ViewerRole.h"

#include <array>

namespace quon {
namespace {
// Indexed by the enum's value, so the order must match ViewerRole.
constexpr std::array<std::string_view, 5> kWords = {"viewer", "driver", "answerer", "owner", "legacy"};
}

std::string_view role_word(ViewerRole role) { return kWords.at(static_cast<std::size_t>(role)); }

ViewerRole declared_role(std::string_view word) {
    if (word == "owner") return ViewerRole::owner;
    if (word == "answerer") return ViewerRole::answerer;
    if (word == "driver") return ViewerRole::driver;
    // The word "legacy" ends here too, so a hello cannot claim the highest rank.
    return ViewerRole::viewer;
}

}  // namespace quon
