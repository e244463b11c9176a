// The keyboard in the menus being tracked: the highlight, moved by the arrows, and what Return,
// Left, Right and Escape do with it.
#include <algorithm>

#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MenuTracking.h"

namespace vorn {

namespace {

// The innermost open menu of the tracked chain.
Menu* innermost(Menu& root) {
    Menu* menu = &root;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (auto& item : menu->items())
            if (item->hasSubmenu() && item->submenu()->isOpen()) {
                menu = item->submenu().get();
                deeper = true;
                break;
            }
    }
    return menu;
}

// The next item the highlight can stand on from `from` in direction `step` (+1 down, -1 up); none
// from nothing starts at the end the key points away from. Stays put at either end.
std::optional<size_t> nextHighlight(const Menu& menu, std::optional<size_t> from, int step) {
    const long n = long(menu.numberOfItems());
    long i = from ? long(*from) + step : (step > 0 ? 0 : n - 1);
    for (; i >= 0 && i < n; i += step)
        if (menu.items()[size_t(i)]->isEffectivelyEnabled()) return size_t(i);
    return from;
}

// Opens the submenu of the highlighted item with its first item highlighted; the submenu, or null.
Menu* openHighlighted(Menu& menu) {
    auto item = menu.highlightedIndex() ? menu.item(*menu.highlightedIndex()) : nullptr;
    if (!item || !item->hasSubmenu()) return nullptr;
    Menu* sub = menu.openSubmenu(item->title);
    if (sub) sub->highlightItem(nextHighlight(*sub, std::nullopt, +1));
    return sub;
}

}  // namespace

void Menu::highlightItem(std::optional<size_t> index) {
    if (index && (!item(*index) || !item(*index)->isEffectivelyEnabled())) index.reset();
    if (index == highlighted_) return;
    highlighted_ = index;
    if (open_) MenuTracking::changed();
}

void Menu::scrollItems(long by) {
    const size_t to = size_t(std::max(0L, long(scrolled_) + by));
    if (to == scrolled_) return;
    scrolled_ = to;
    if (open_) MenuTracking::changed();
}

bool Menu::trackKey(uint16_t keyCode) {
    std::shared_ptr<Menu> root = tracked();
    if (!root) return false;
    Menu* menu = innermost(*root);
    switch (keyCode) {
        case KeyCode::downArrow:
        case KeyCode::upArrow:
            menu->highlightItem(nextHighlight(*menu, menu->highlightedIndex(), keyCode == KeyCode::downArrow ? +1 : -1));
            return true;
        case KeyCode::rightArrow:
            openHighlighted(*menu);
            return true;
        case KeyCode::leftArrow:
            // The submenu closes; its item in the menu above keeps the highlight.
            if (menu != root.get()) menu->close();
            return true;
        case KeyCode::returnKey:
        case KeyCode::keypadEnter: {
            auto index = menu->highlightedIndex();
            if (!index) closeTracked();
            else if (!openHighlighted(*menu)) menu->performActionForItem(*index);
            return true;
        }
        case KeyCode::escape:
            closeTracked();
            return true;
        default:
            return false;
    }
}

}  // namespace vorn
