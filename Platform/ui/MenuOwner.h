#pragma once
// Menus opened as someone's own, such as a status item's: the tracking asks the owner, whenever the
// open menu is read, whether it is still theirs, and closes it once it is not (the application gave
// the item another menu while this one showed), so no stale menu stays on the screen or answers a
// choice.
#include <functional>

namespace vorn {

class Menu;

namespace MenuOwner {

// Opens `menu` as the menu being tracked, shown while `stillTheirs` answers true.
void openOwned(Menu& menu, std::function<bool(const Menu&)> stillTheirs);

}  // namespace MenuOwner
}  // namespace vorn
