#pragma once
// The system status bar and its items: an item's button shows an image (a template image is tinted
// by the menu bar) or a title; clicking the item opens its menu, or sends the button's action when
// it has no menu.
#include <memory>
#include <vector>

#include "Platform/ui/Button.h"
#include "Platform/ui/Menu.h"

namespace vorn {

class StatusBar;

class StatusItem {
public:
    static constexpr double variableLength = -1;
    static constexpr double squareLength = -2;

    explicit StatusItem(double length);

    double length;
    bool isVisible = true;
    std::shared_ptr<Menu> menu;
    Button& button() { return *button_; }
    const std::shared_ptr<Button>& buttonView() const { return button_; }
    // True when the image should be tinted by the menu bar.
    bool imageIsTemplate = false;

    // The width the item takes in the bar: its length, or its image's (or title's) width.
    double width() const;
    // A click on the item: opens the menu (the menu being tracked afterwards), or sends the action.
    bool click();

private:
    std::shared_ptr<Button> button_;
};

class StatusBar {
public:
    static StatusBar& system();
    static constexpr double thickness = 22;

    std::shared_ptr<StatusItem> statusItem(double length);
    void removeStatusItem(const StatusItem* item);
    const std::vector<std::shared_ptr<StatusItem>>& items() const { return items_; }
    // Drops every item (tests).
    void reset() { items_.clear(); }

private:
    std::vector<std::shared_ptr<StatusItem>> items_;
};

}  // namespace vorn
