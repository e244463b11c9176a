#pragma once
// The pointer in the menus being tracked, the same on every desk: its moves highlight the item under
// it in the innermost open menu (as the arrows do, so the two never disagree), a left release on an
// item chooses it or opens its submenu, a wheel step scrolls a menu taller than its display, and a
// press outside every menu closes them. While a menu is tracked the desk gives the pointer's events
// to it and to nothing else, as a pop-up that holds the pointer does.
#include <functional>
#include <vector>

#include "Platform/ui/DisplayPainter.h"

namespace vorn {

class Menu;

namespace MenuPointer {

struct Motion {
    enum class Kind { move, press, release, wheel };
    Kind kind = Kind::move;
    CGPoint at;        // desk coordinates
    int button = 1;    // press and release: 1 the left button, 2 the middle, 3 the right
    long wheel = 0;    // wheel: -1 a step up, +1 a step down
};

// The open menus as the display shows them now, the outermost first.
using OpenMenus = std::function<std::vector<DisplayPainter::OpenMenu>()>;

// Works one pointer event in the open menus. True when the pointer rests on a scroll arrow: the desk
// then scrolls that menu on, item by item, while it stays there (`scrollArrowUnder` tells which way).
bool handle(const OpenMenus& openMenus, const Motion& motion);

// The menu and direction of the scroll arrow under `at`, if any (by -1: towards the menu's top).
struct ArrowScroll {
    Menu* menu = nullptr;
    long by = 0;
};
ArrowScroll scrollArrowUnder(const std::vector<DisplayPainter::OpenMenu>& open, CGPoint at);

// Scrolls `menu` by whole items: its submenu closes, and the highlight goes to the item that comes
// under the pointer at `at` once it has scrolled.
void scroll(Menu& menu, long by, CGPoint at, const OpenMenus& openMenus);

}  // namespace MenuPointer
}  // namespace vorn
