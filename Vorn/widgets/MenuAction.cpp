#include "Vorn/widgets/MenuAction.h"

namespace vorn {

std::shared_ptr<MenuItem> MenuAction::item(const std::string& title, std::function<void()> run) {
    auto target = std::make_shared<MenuAction>(std::move(run));
    std::weak_ptr<MenuAction> weak = target;
    // The action holds the target weakly and the represented object strongly, as a menu item does.
    auto menuItem = MenuItem::make(title, [weak](MenuItem&) {
        if (auto t = weak.lock()) t->fire();
    });
    menuItem->representedObject = target;
    return menuItem;
}

}  // namespace vorn
