#include "Platform/ui/StatusItem.h"

#include "Platform/ui/MenuOwner.h"

namespace vorn {

StatusItem::StatusItem(double l) : length(l), button_(std::make_shared<Button>(CGRect(0, 0, 22, StatusBar::thickness))) {
    button_->isBordered = false;
    button_->imageOnly = true;
}

double StatusItem::width() const {
    if (length >= 0) return length;
    if (length == squareLength) return StatusBar::thickness;
    if (button_->image) return button_->image->size().width;
    if (!button_->title.empty()) return AttributedString(button_->title, TextAttributes{button_->font, Color::black()}).width() + 8;
    return 0;
}

bool StatusItem::click() {
    if (!isVisible) return false;
    if (menu) {
        // Shown as this item's menu: one the application replaces while it shows is closed.
        std::weak_ptr<StatusItem> self;
        for (const auto& item : StatusBar::system().items())
            if (item.get() == this) self = item;
        if (self.expired()) menu->open();
        else
            MenuOwner::openOwned(*menu, [self](const Menu& shown) {
                auto item = self.lock();
                return item && item->menu.get() == &shown;
            });
        return true;
    }
    return button_->sendAction();
}

StatusBar& StatusBar::system() {
    static StatusBar bar;
    return bar;
}

std::shared_ptr<StatusItem> StatusBar::statusItem(double length) {
    auto item = std::make_shared<StatusItem>(length);
    items_.push_back(item);
    // A window system that keeps a picture of the bar draws it again with the item.
    item->button().setNeedsDisplay();
    return item;
}

void StatusBar::removeStatusItem(const StatusItem* item) {
    // Told while the item still stands in the bar, whose picture then loses it.
    for (auto& i : items_)
        if (i.get() == item) i->button().setNeedsDisplay();
    std::erase_if(items_, [&](const std::shared_ptr<StatusItem>& i) { return i.get() == item; });
}

}  // namespace vorn
