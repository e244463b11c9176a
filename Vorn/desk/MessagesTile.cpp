/*
 * Gives the Messages tile and the setup console their windows, and answers every query as a tile
 * with no conversations.
 */
#include "Vorn/desk/MessagesTile.h"

#include <nlohmann/json.hpp>

#include "Vorn/desk/OwnTileWindow.h"

namespace vorn {

MessagesTile::MessagesTile(std::string provider_)
    : provider(std::move(provider_)), window(makeOwnTileWindow("VORN\u00b7MESSAGES")) {}

bool MessagesTile::searchFor(const std::string&) { return false; }

bool MessagesTile::show(const std::string&) { return false; }

nlohmann::json MessagesTile::summary() const { return nlohmann::json::array(); }

// The count comes from the virtual `unreadCount`, so a subclass's own number is reported, with no
// names.
void MessagesTile::cameOnDesk() {
    if (onUnreadChange) onUnreadChange(unreadCount(), {});
}

SetupConsole::SetupConsole() : window(makeOwnTileWindow("VORN\u00b7SETUP")) {}

}  // namespace vorn
