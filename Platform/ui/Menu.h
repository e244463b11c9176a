#pragma once
// Menus and their items: titles (plain or attributed), tags, check states, enabling, key
// equivalents, represented objects, an action closure, separators and submenus, with the delegate's
// will-open, did-close and needs-update. Menus are tracked one at a time, as on screen: a test, the
// status item or the desk driver opens a menu, may open its submenus, and chooses an item by title,
// path or tag; the choice runs the item's action and closes the menus. A menu that is open lives
// until it closes, even when whoever popped it up let go of it; its delegate is held weakly.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/Event.h"

namespace vorn {

class Menu;
class View;

// NSControl.StateValue.
enum class ControlState : int { mixed = -1, off = 0, on = 1 };

class MenuItem : public std::enable_shared_from_this<MenuItem> {
public:
    using Action = std::function<void(MenuItem&)>;

    explicit MenuItem(std::string title = "", Action action = nullptr, std::string keyEquivalent = "");
    static std::shared_ptr<MenuItem> make(std::string title, Action action = nullptr, std::string keyEquivalent = "");
    static std::shared_ptr<MenuItem> separator();

    std::string title;
    std::optional<AttributedString> attributedTitle;
    int tag = 0;
    ControlState state = ControlState::off;
    bool isEnabled = true;
    bool isHidden = false;
    std::string keyEquivalent;
    uint64_t keyEquivalentModifierMask = NSEventModifierFlagCommand;
    std::any representedObject;
    Action action;
    std::optional<Image> image;
    int indentationLevel = 0;
    std::string toolTip;
    // Shown in place of the item before it while the alternate's modifier (Option) is held.
    bool isAlternate = false;

    bool isSeparatorItem() const { return separator_; }
    // The title as shown: the attributed title's text when there is one.
    std::string displayTitle() const;
    const std::shared_ptr<Menu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<Menu> submenu);
    bool hasSubmenu() const { return submenu_ != nullptr; }
    Menu* menu() const { return menu_; }
    // Whether a choice of this item would be taken, after the menu's automatic enabling.
    bool isEffectivelyEnabled() const;

private:
    friend class Menu;
    bool separator_ = false;
    std::shared_ptr<Menu> submenu_;
    Menu* menu_ = nullptr;
};

class MenuDelegate {
public:
    virtual ~MenuDelegate();
    virtual void menuWillOpen(Menu&) {}
    virtual void menuDidClose(Menu&) {}
    virtual void menuNeedsUpdate(Menu&) {}
};

class Menu : public std::enable_shared_from_this<Menu> {
public:
    explicit Menu(std::string title = "");
    static std::shared_ptr<Menu> make(std::string title = "") { return std::make_shared<Menu>(std::move(title)); }
    ~Menu();

    std::string title;
    // With automatic enabling, an item without an action (and without a submenu) is disabled.
    bool autoenablesItems = true;
    MenuDelegate* delegate = nullptr;

    // Items.
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    size_t numberOfItems() const { return items_.size(); }
    std::shared_ptr<MenuItem> item(size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    void addItem(std::shared_ptr<MenuItem> item);
    std::shared_ptr<MenuItem> addItem(std::string title, MenuItem::Action action = nullptr, std::string keyEquivalent = "");
    void insertItem(std::shared_ptr<MenuItem> item, size_t index);
    void removeItem(const MenuItem* item);
    void removeItemAt(size_t index);
    void removeAllItems();
    std::optional<size_t> indexOfItem(const MenuItem* item) const;
    std::shared_ptr<MenuItem> itemWithTitle(const std::string& title) const;
    std::shared_ptr<MenuItem> itemWithTag(int tag) const;
    Menu* supermenu() const { return supermenu_; }

    // Tracking. Opening asks the delegate to update, then tells it the menu will open.
    bool isOpen() const { return open_; }
    void open();
    // Closes this menu and its open submenus (innermost first).
    void close();
    // Opens the submenu of an item of this (open) menu; the submenu, or nullptr.
    Menu* openSubmenu(const std::string& title);
    // Runs the item's action as a choice (the item must belong to this menu and be enabled), then
    // closes every open menu of the chain. False when the item cannot be chosen.
    bool performActionForItem(size_t index);
    // Open this menu (when not open), walk submenus by title, choose the last title. For example
    // choose({"Profiles", "Save current as…"}). False when a title is missing or the item is disabled.
    bool choose(const std::vector<std::string>& titlePath);
    bool chooseTitle(const std::string& title) { return choose({title}); }
    // The first item with the tag, searching submenus depth first.
    bool chooseTag(int tag);
    // What `choose` would choose, reached without choosing: this menu and the submenus along the path
    // are opened (as the pointer would open them) and the menu and index of the last title's item
    // given back, for `performActionForItem` once the caller is ready. None, and the chain closed,
    // when a title is missing or the item is disabled.
    struct Reached {
        std::shared_ptr<Menu> menu;
        size_t index = 0;
    };
    std::optional<Reached> reach(const std::vector<std::string>& titlePath);
    // The title path to the first item with the tag, searching submenus depth first; empty for none.
    std::vector<std::string> pathOfTag(int tag) const;
    // The top of the chain of open menus being tracked now, if any. An open menu is held by the
    // tracking until it closes, whoever else holds it.
    static std::shared_ptr<Menu> tracked();
    // Closes the menu being tracked, if any, and lets go of it.
    static void closeTracked();

    // The item the keyboard or the pointer is on while the menu is open (none when it opens). Only an
    // item that could be chosen or opened is highlighted; anything else clears the highlight.
    std::optional<size_t> highlightedIndex() const { return highlighted_; }
    void highlightItem(std::optional<size_t> index);
    // A key pressed while menus are tracked: Up and Down move the highlight in the innermost open
    // menu, Right opens the highlighted item's submenu and Left closes the innermost submenu, Return
    // (or Enter) chooses the highlighted item or opens its submenu, Escape closes every menu. False
    // when no menu is tracked or the key means nothing to a menu.
    static bool trackKey(uint16_t keyCode);
    // How many of its shown items a menu taller than its display has scrolled out of sight at its
    // top (none when it opens). scrollItems moves it by whole items (positive: further down the
    // menu) and shows the change; the display keeps the value in range and the highlighted item in
    // sight, and records what it shows with setScrolledItems.
    size_t scrolledItems() const { return scrolled_; }
    void scrollItems(long by);
    void setScrolledItems(size_t count) { scrolled_ = count; }

    // Shows the menu as a pop-up at `location` (in `view`'s coordinates, or screen coordinates without
    // a view) with `positioningItem` under the pointer. It stays open until a choice or close.
    bool popUp(std::shared_ptr<MenuItem> positioningItem, CGPoint location, View* view);
    // The context menu of a view for an event (the right button, or control-click).
    static void popUpContextMenu(const std::shared_ptr<Menu>& menu, const Event& event, View* view);
    // Where the menu last popped up, in desk coordinates, and the item put under the pointer.
    std::optional<CGPoint> popUpLocation() const { return popUpLocation_; }
    std::shared_ptr<MenuItem> popUpPositioningItem() const { return popUpItem_; }

    // A plain-text outline of the menu (titles, check marks, separators, submenus indented).
    std::string outline(int depth = 0) const;

private:
    friend class MenuItem;
    void adopt(const std::shared_ptr<MenuItem>& item);
    Menu* root();
    void closeChain();

    std::vector<std::shared_ptr<MenuItem>> items_;
    Menu* supermenu_ = nullptr;
    bool open_ = false;
    std::optional<CGPoint> popUpLocation_;
    std::shared_ptr<MenuItem> popUpItem_;
    std::optional<size_t> highlighted_;
    size_t scrolled_ = 0;
};

}  // namespace vorn
