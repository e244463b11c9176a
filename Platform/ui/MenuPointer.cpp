#include "Platform/ui/MenuPointer.h"

#include "Platform/ui/Menu.h"

namespace vorn::MenuPointer {

bool handle(const OpenMenus& openMenus, const Motion& motion) {
    using Kind = Motion::Kind;
    const auto open = openMenus();
    const CGPoint at = motion.at;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (!it->frame.contains(at)) continue;
        Menu* menu = const_cast<Menu*>(it->menu);
        // A wheel step scrolls a menu taller than its display by an item, while more lies that way.
        if (motion.kind == Kind::wheel) {
            const bool up = motion.wheel < 0, down = motion.wheel > 0;
            if ((up && !it->scrollUp.isEmpty()) || (down && !it->scrollDown.isEmpty()))
                scroll(*menu, up ? -1 : 1, at, openMenus);
            return false;
        }
        // The pointer resting on a scroll arrow scrolls that way, item by item.
        if (motion.kind == Kind::move && (it->scrollUp.contains(at) || it->scrollDown.contains(at))) return true;
        // A menu whose submenu shows keeps that item highlighted while the pointer crosses it on the
        // way there.
        if (motion.kind == Kind::move) {
            if (it != open.rbegin()) return false;
            std::optional<size_t> row;
            for (size_t i = 0; i < it->rows.size() && !row; ++i)
                if (!it->rows[i].isEmpty() && it->rows[i].contains(at)) row = i;
            if (row) menu->highlightItem(row);
            return false;
        }
        if (motion.kind == Kind::release && motion.button == 1)
            for (size_t i = 0; i < it->rows.size(); ++i) {
                if (it->rows[i].isEmpty() || !it->rows[i].contains(at)) continue;
                auto item = it->menu->items()[i];
                if (item->isSeparatorItem() || !item->isEffectivelyEnabled()) return false;
                if (item->hasSubmenu()) menu->openSubmenu(item->title);
                else menu->performActionForItem(i);
                return false;
            }
        return false;
    }
    // A press outside every menu closes them (it reaches nothing else, as on the Mac); the wheel
    // there does nothing.
    if (motion.kind == Kind::press) Menu::closeTracked();
    return false;
}

ArrowScroll scrollArrowUnder(const std::vector<DisplayPainter::OpenMenu>& open, CGPoint at) {
    ArrowScroll out;
    for (const auto& menu : open)
        if (menu.scrollUp.contains(at) || menu.scrollDown.contains(at)) {
            out.menu = const_cast<Menu*>(menu.menu);
            out.by = menu.scrollUp.contains(at) ? -1 : 1;
        }
    return out;
}

void scroll(Menu& menu, long by, CGPoint at, const OpenMenus& openMenus) {
    for (auto& item : menu.items())
        if (item->hasSubmenu()) item->submenu()->close();
    menu.highlightItem(std::nullopt);
    menu.scrollItems(by);
    for (auto& open : openMenus()) {
        if (open.menu != &menu) continue;
        for (size_t i = 0; i < open.rows.size(); ++i)
            if (!open.rows[i].isEmpty() && open.rows[i].contains(at)) menu.highlightItem(i);
    }
}

}  // namespace vorn::MenuPointer
