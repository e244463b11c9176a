/*
 * Builds the tree of menus and items and runs the tracking of the one open chain. Items own their
 * submenus through shared pointers, while the pointers back up, from item to menu and from submenu
 * to menu, are raw and have to be kept in step as the tree changes. Opening a top-level menu
 * records it in trackedRoot, and closing clears that record. A choice by tag becomes a title path,
 * the path is opened menu by menu, and the item reached closes the whole chain before its action
 * runs.
 */
#include "Platform/ui/Menu.h"

#include <algorithm>

#include "Platform/ui/Application.h"
#include "Platform/ui/MenuOwner.h"
#include "Platform/ui/MenuTracking.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

namespace {
// The menu being tracked holds itself open: a pop-up made by a caller that lets go of it right after
// popUp still shows and can be chosen from, as on screen. Never destroyed, so a menu left open at
// exit is not torn down after the objects its actions refer to.
std::shared_ptr<Menu>& trackedRoot() {
    static auto* root = new std::shared_ptr<Menu>();
    return *root;
}

// Whether the menu being tracked is still its owner's, for a menu opened as someone's own.
std::function<bool(const Menu&)>& trackedOwnerCheck() {
    // Empty when the tracked menu was opened without an owner; tracked() then skips the question.
    static auto* check = new std::function<bool(const Menu&)>();
    return *check;
}

// Clears the pointer in this menu and, by recursion, in every submenu below it, since one delegate
// may serve several menus of the tree.
void forgetDelegate(Menu& menu, const MenuDelegate* gone) {
    if (menu.delegate == gone) menu.delegate = nullptr;
    for (const auto& item : menu.items())
        if (item->hasSubmenu()) forgetDelegate(*item->submenu(), gone);
}
}  // namespace

// A delegate is held weakly: one that goes while its menu is still held open is never called again.
MenuDelegate::~MenuDelegate() {
    if (auto& root = trackedRoot()) forgetDelegate(*root, this);
}

MenuItem::MenuItem(std::string t, Action a, std::string key)
    : title(std::move(t)), keyEquivalent(std::move(key)), action(std::move(a)) {}

std::shared_ptr<MenuItem> MenuItem::make(std::string title, Action action, std::string keyEquivalent) {
    return std::make_shared<MenuItem>(std::move(title), std::move(action), std::move(keyEquivalent));
}

std::shared_ptr<MenuItem> MenuItem::separator() {
    auto item = std::make_shared<MenuItem>();
    item->separator_ = true;
    item->isEnabled = false;
    return item;
}

std::string MenuItem::displayTitle() const { return attributedTitle ? attributedTitle->string() : title; }

// The old submenu is detached first, so setting the same submenu again ends with its back pointer
// restored. An item not yet in a menu leaves the pointer null until adopt fills it in.
void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
    if (submenu_) submenu_->supermenu_ = nullptr;
    submenu_ = std::move(submenu);
    if (submenu_) submenu_->supermenu_ = menu_;
}

bool MenuItem::isEffectivelyEnabled() const {
    if (separator_ || isHidden || !isEnabled) return false;
    // An item with a submenu needs no action to stay enabled. With autoenablesItems off, an item
    // with neither counts as enabled here, yet performActionForItem still refuses it.
    if (menu_ && menu_->autoenablesItems && !action && !submenu_) return false;
    return true;
}

Menu::Menu(std::string t) : title(std::move(t)) {}

// Items and submenus may be held elsewhere and outlive this menu, so their raw pointers to it are
// cleared.
Menu::~Menu() {
    for (auto& item : items_) {
        item->menu_ = nullptr;
        if (item->submenu_) item->submenu_->supermenu_ = nullptr;
    }
}

// Must run before the item goes into items_: it takes the item out of any other menu, which nulls
// menu_, and only then points it here. The caller's own reference keeps the item alive in between.
void Menu::adopt(const std::shared_ptr<MenuItem>& item) {
    if (item->menu_ && item->menu_ != this) item->menu_->removeItem(item.get());
    item->menu_ = this;
    if (item->submenu_) item->submenu_->supermenu_ = this;
}

void Menu::addItem(std::shared_ptr<MenuItem> item) {
    if (!item) return;
    adopt(item);
    items_.push_back(std::move(item));
}

std::shared_ptr<MenuItem> Menu::addItem(std::string t, MenuItem::Action action, std::string key) {
    auto item = MenuItem::make(std::move(t), std::move(action), std::move(key));
    addItem(item);
    return item;
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, size_t index) {
    if (!item) return;
    adopt(item);
    // An index past the end appends: 9 in a menu of three items becomes 3.
    items_.insert(items_.begin() + std::min(index, items_.size()), std::move(item));
}

void Menu::removeItem(const MenuItem* item) {
    auto index = indexOfItem(item);
    if (index) removeItemAt(*index);
}

void Menu::removeItemAt(size_t index) {
    if (index >= items_.size()) return;
    // Cleared before the erase, which may drop the last reference to the item.
    items_[index]->menu_ = nullptr;
    items_.erase(items_.begin() + index);
}

void Menu::removeAllItems() {
    for (auto& item : items_) item->menu_ = nullptr;
    items_.clear();
}

std::optional<size_t> Menu::indexOfItem(const MenuItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return i;
    return std::nullopt;
}

// Gives the first match on either the plain or the shown title, without looking into submenus.
// Hidden and disabled items are found too, so callers check for those themselves.
std::shared_ptr<MenuItem> Menu::itemWithTitle(const std::string& t) const {
    for (auto& item : items_)
        if (!item->isSeparatorItem() && (item->title == t || item->displayTitle() == t)) return item;
    return nullptr;
}

// Tags default to 0, so asking for 0 gives the first item that was never tagged.
std::shared_ptr<MenuItem> Menu::itemWithTag(int tag) const {
    for (auto& item : items_)
        if (!item->isSeparatorItem() && item->tag == tag) return item;
    return nullptr;
}

Menu* Menu::root() {
    Menu* m = this;
    while (m->supermenu_) m = m->supermenu_;
    return m;
}

// Reading can close: when the owner's check fails, the menu closes here, its delegate hears
// menuDidClose, and the answer is null.
std::shared_ptr<Menu> Menu::tracked() {
    // A copy, because close() resets trackedRoot and open_ is still read afterwards.
    const std::shared_ptr<Menu> root = trackedRoot();
    // A menu its owner has let go of is shown no longer: the owner shows another now.
    if (root && root->open_ && trackedOwnerCheck() && !trackedOwnerCheck()(*root)) root->close();
    return root && root->open_ ? root : nullptr;
}

void MenuOwner::openOwned(Menu& menu, std::function<bool(const Menu&)> stillTheirs) {
    menu.open();
    // Set after open(), which clears the check of a top-level menu it opens.
    if (menu.isOpen() && trackedRoot().get() == &menu) trackedOwnerCheck() = std::move(stillTheirs);
}

namespace {
void (*trackingObserver)() = nullptr;
}  // namespace

void MenuTracking::setObserver(void (*observer)()) { trackingObserver = observer; }

void MenuTracking::changed() {
    if (trackingObserver) trackingObserver();
}

void Menu::closeTracked() {
    if (auto root = tracked()) root->close();
    trackedRoot().reset();
}

void Menu::open() {
    if (open_) return;
    if (!supermenu_) {
        // One menu is tracked at a time: opening another closes the one showing.
        if (auto other = tracked(); other && other.get() != this) other->close();
        trackedOwnerCheck() = nullptr;
        // Null for a menu that no shared pointer holds: it opens, but tracked() does not report
        // it.
        trackedRoot() = weak_from_this().lock();
    }
    // A delegate may drop the last outside reference to a submenu while it is being called.
    auto keep = weak_from_this().lock();
    if (delegate) delegate->menuNeedsUpdate(*this);
    if (delegate) delegate->menuWillOpen(*this);
    // Set after both delegate calls, so isOpen() is still false while the delegate fills the menu.
    open_ = true;
    if (trackingObserver) trackingObserver();
}

void Menu::close() {
    if (!open_) return;
    auto keep = weak_from_this().lock();
    // Walks a copy, since a submenu's delegate may change items_ from menuDidClose.
    for (auto& item : std::vector<std::shared_ptr<MenuItem>>(items_))
        if (item->submenu_) item->submenu_->close();
    // Cleared before the delegate is called, so a close() from inside menuDidClose returns at
    // once.
    open_ = false;
    highlighted_.reset();
    scrolled_ = 0;
    popUpLocation_.reset();
    popUpItem_.reset();
    // If the delegate opens another top-level menu here, trackedRoot already names that one, and
    // the test below leaves it alone.
    if (delegate) delegate->menuDidClose(*this);
    // Closed, the menu belongs to its callers again (`keep` holds it to the end of this call).
    if (trackedRoot().get() == this) {
        trackedOwnerCheck() = nullptr;
        trackedRoot().reset();
    }
    if (trackingObserver) trackingObserver();
}

Menu* Menu::openSubmenu(const std::string& t) {
    if (!open_) return nullptr;
    auto item = itemWithTitle(t);
    if (!item || !item->submenu_ || item->isHidden || !item->isEnabled) return nullptr;
    // Only one submenu of a menu shows at a time.
    for (auto& other : items_)
        if (other != item && other->submenu_) other->submenu_->close();
    // The item whose submenu shows is the one highlighted.
    highlighted_ = indexOfItem(item.get());
    item->submenu_->open();
    return item->submenu_.get();
}

void Menu::closeChain() { root()->close(); }

// A refusal leaves the menus open; callers such as choose close them.
bool Menu::performActionForItem(size_t index) {
    auto item = this->item(index);
    if (!item || !item->isEffectivelyEnabled() || !item->action) return false;
    // Closing lets go of the tracked root, so this keeps the item's menu alive while the action
    // runs.
    auto keepMenu = weak_from_this().lock();
    // Tracking ends before the action is sent, as on screen: did-close comes first.
    closeChain();
    // Runs a copy, so an action that replaces item->action does not destroy the closure it is
    // running in.
    auto action = item->action;
    action(*item);
    return true;
}

std::optional<Menu::Reached> Menu::reach(const std::vector<std::string>& path) {
    if (path.empty()) return std::nullopt;
    auto keep = weak_from_this().lock();
    open();
    Menu* m = this;
    // For {"A", "B", "C"} this opens A's submenu, then B's, and leaves C to the lookup below. Each
    // title is looked up after its menu has opened, so items added by menuNeedsUpdate are found.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        m = m->openSubmenu(path[i]);
        if (!m) {
            closeChain();
            return std::nullopt;
        }
    }
    auto item = m->itemWithTitle(path.back());
    auto index = item ? m->indexOfItem(item.get()) : std::nullopt;
    if (!index || !item->isEffectivelyEnabled() || !item->action) {
        closeChain();
        return std::nullopt;
    }
    return Reached{m->weak_from_this().lock(), *index};
}

bool Menu::choose(const std::vector<std::string>& path) {
    auto keep = weak_from_this().lock();
    auto reached = reach(path);
    if (!reached) return false;
    if (!reached->menu || !reached->menu->performActionForItem(reached->index)) {
        closeChain();
        return false;
    }
    return true;
}

std::vector<std::string> Menu::pathOfTag(int tag) const {
    // The title path to the first item with the tag, depth first.
    std::function<bool(const Menu&, std::vector<std::string>&)> find = [&](const Menu& m, std::vector<std::string>& path) {
        for (auto& item : m.items_) {
            if (item->isSeparatorItem()) continue;
            // An item with a submenu never matches by its own tag; only the items below it are
            // searched. If Layout holds Columns with tag 12, the path is {"Layout", "Columns"}.
            if (item->tag == tag && !item->submenu_) {
                path.push_back(item->title);
                return true;
            }
            if (item->submenu_) {
                path.push_back(item->title);
                if (find(*item->submenu_, path)) return true;
                // Nothing below matched, so this title comes off before the next sibling is tried.
                path.pop_back();
            }
        }
        return false;
    };
    std::vector<std::string> path;
    if (!find(*this, path)) path.clear();
    return path;
}

bool Menu::chooseTag(int tag) {
    std::vector<std::string> path = pathOfTag(tag);
    if (path.empty()) return false;
    return choose(path);
}

bool Menu::popUp(std::shared_ptr<MenuItem> positioningItem, CGPoint location, View* view) {
    CGPoint desk = location;
    auto& link = Application::shared().windowServer();
    auto screens = link.screens();
    double primaryHeight = screens.empty() ? 0 : screens.front().frame.height();
    if (view && view->window()) {
        CGPoint inWindow = view->convertToWindow(location);
        CGRect wf = view->window()->frame();
        // The point goes from view to window to screen to desk: (10, 20) in a window whose frame
        // starts at (100, 200) is (110, 220) on the screen before the last step.
        desk = deskPointFromAppKit(CGPoint{wf.minX() + inWindow.x, wf.minY() + inWindow.y}, primaryHeight);
    } else {
        desk = deskPointFromAppKit(location, primaryHeight);
    }
    // Does nothing for a menu already open, which then only takes the new location and item.
    open();
    popUpLocation_ = desk;
    popUpItem_ = std::move(positioningItem);
    return true;
}

void Menu::popUpContextMenu(const std::shared_ptr<Menu>& menu, const Event& event, View* view) {
    if (!menu) return;
    // popUp expects view coordinates and converts them back to the window's.
    CGPoint at = view ? view->convertFromWindow(event.locationInWindow) : event.locationInWindow;
    menu->popUp(nullptr, at, view);
    // The event carries its own desk position, which replaces the one popUp worked out.
    menu->popUpLocation_ = event.deskLocation;
}

std::string Menu::outline(int depth) const {
    std::string out;
    std::string indent(size_t(depth) * 2, ' ');
    for (auto& item : items_) {
        if (item->isHidden) continue;
        if (item->isSeparatorItem()) {
            out += indent + "—\n";
            continue;
        }
        std::string mark = item->state == ControlState::on ? "✓ " : item->state == ControlState::mixed ? "- " : "";
        std::string line = indent + mark + item->displayTitle();
        // A submenu's parent is never marked disabled, even when it is.
        if (!item->isEffectivelyEnabled() && !item->submenu_) line += " (disabled)";
        // Tag 0 counts as no tag. A checked item Columns with tag 12 at depth 1 reads "  ✓ Columns
        // [12]".
        if (item->tag) line += " [" + std::to_string(item->tag) + "]";
        out += line + "\n";
        if (item->submenu_) out += item->submenu_->outline(depth + 1);
    }
    return out;
}

}  // namespace vorn
