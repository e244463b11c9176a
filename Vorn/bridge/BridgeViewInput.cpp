// The board's input: clicks on the regions of the last redraw, the pad and recover menus, the wheel
// and arrow keys on the innermost list under the pointer, Option-1 … 7 for the panes, Return in the
// hail field, and the hover highlight.
#include <cmath>

#include "Platform/ui/Alert.h"
#include "Platform/ui/Cursor.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "Vorn/bridge/BridgeView.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// Regions are tried in the order the last redraw added them, so where two overlap the earlier one
// answers. The radius and key come from BoardMenus::hover, which is told whether an equal rect is
// listed in squares. A point outside every region gives nullopt.
std::optional<HoverTarget> BridgeView::hoverTarget(CGPoint point) {
    for (const auto& [rect, action] : hits) {
        if (!rect.contains(point)) continue;
        const bool square = std::find(squares.begin(), squares.end(), rect) != squares.end();
        const auto h = BoardMenus::hover(Rect{rect.minX(), rect.minY(), rect.width(), rect.height()}, square);
        return HoverTarget{rect, h.radius, h.key};
    }
    return std::nullopt;
}

void BridgeView::mouseMoved(const Event& e) {
    lastPointer = convertFromWindow(e.locationInWindow);
    hoverMoved(*this, e);
}

void BridgeView::rightMouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    // Recover rows are tested before pads. If the row's session has since left recoverable, the
    // break leads on to the pad test instead of opening a menu for an entry that is gone.
    for (const auto& [rect, id] : recoverHits) {
        if (!rect.contains(p)) continue;
        for (const auto& entry : recoverable)
            if (entry.sessionId == id) return recoverRowMenu(entry, p);
        break;
    }
    for (const auto& [rect, index] : padHits) {
        if (!rect.contains(p)) continue;
        if (index < agents_.size()) padMenu(index, p);
        return;
    }
}

// Builds a menu from plain items and calls itself for children, so submenus nest to whatever depth
// the items do. Automatic enabling is off, which lets the isEnabled set on each item stand.
std::shared_ptr<Menu> BridgeView::menuOf(const std::vector<BoardMenus::Item>& items, const std::string& session) {
    auto menu = Menu::make();
    menu->autoenablesItems = false;
    std::weak_ptr<View> weak = weak_from_this();
    for (const auto& item : items) {
        if (item.separator) {
            menu->addItem(MenuItem::separator());
            continue;
        }
        using Does = BoardMenus::Item::Does;
        // An item without a value acts on the session handed in, and its own id is handed down to
        // its children. With session "A", a valueless parent gives "A" to its submenu, while a
        // parent with value "B" gives "B".
        const std::string id = item.value.empty() ? session : item.value;
        // The action holds the view weakly, so a menu that outlives the board does nothing when
        // picked and doesn't keep the board alive.
        auto run = [weak, does = item.does, id](MenuItem&) {
            auto b = std::static_pointer_cast<BridgeView>(weak.lock());
            if (!b) return;
            switch (does) {
                case Does::resume: if (b->onResume) b->onResume(id, false); break;
                case Does::restart: if (b->onResume) b->onResume(id, true); break;
                case Does::dismiss: if (b->onDismiss) b->onDismiss(id); break;
                case Does::resumeAll: if (b->onResumeAll) b->onResumeAll(); break;
                case Does::dismissOlder: if (b->onDismissOlder) b->onDismissOlder(); break;
                default: break;
            }
        };
        auto mi = MenuItem::make(item.title, item.enabled && item.does != Does::none ? MenuItem::Action(run) : nullptr);
        mi->isEnabled = item.enabled;
        if (!item.children.empty()) mi->setSubmenu(menuOf(item.children, id));
        menu->addItem(mi);
    }
    return menu;
}

void BridgeView::padMenu(size_t index, CGPoint at) {
    const BridgeAgent& agent = agents_[index];
    const std::string label = agent.label();
    auto menu = Menu::make();
    menu->autoenablesItems = false;
    std::weak_ptr<View> weak = weak_from_this();
    const auto pick = [weak, index](bool end) {
        return [weak, index, end](MenuItem&) {
            auto b = std::static_pointer_cast<BridgeView>(weak.lock());
            // The agent list can shrink while the menu is open, so the index is checked again at
            // the moment of the pick.
            if (!b || index >= b->agents_.size()) return;
            if (end && b->onEnd) b->onEnd(b->agents_[index]);
            if (!end && b->onWatch) b->onWatch(b->agents_[index]);
        };
    };
    const auto blocker = moveBlocker ? moveBlocker(agent) : std::nullopt;
    for (const auto& item : BoardMenus::pad(label, blocker)) {
        if (item.separator) {
            menu->addItem(MenuItem::separator());
            continue;
        }
        using Does = BoardMenus::Item::Does;
        MenuItem::Action action;
        if (item.does == Does::watch) action = pick(false);
        if (item.does == Does::end) action = pick(true);
        // Moving looks the agent up by pid when picked, so a reordered list still yields the same
        // process. If that process has left the list, nothing is called.
        if (item.does == Does::move)
            action = [weak, pid = agent.record.pid](MenuItem&) {
                auto b = std::static_pointer_cast<BridgeView>(weak.lock());
                if (!b || !b->onMove) return;
                for (const auto& a : b->agents_)
                    if (a.record.pid == pid) return b->onMove(a);
            };
        auto mi = MenuItem::make(item.title, action);
        mi->tag = static_cast<int>(index);
        mi->isEnabled = item.enabled;
        menu->addItem(mi);
    }
    lastMenu = menu;
    menu->popUp(nullptr, at, this);
}

void BridgeView::recoverRowMenu(const SessionLedger::Entry& entry, CGPoint at) {
    lastMenu = menuOf(BoardMenus::recoverRow(entry), entry.sessionId);
    lastMenu->popUp(nullptr, at, this);
}

void BridgeView::recoverMenu(CGPoint at) {
    // The subtraction puts the clock on the scale of the ledger's times, as drawRecoverList does
    // for nowLedger. The empty session means an item acts on an id only if it or a parent item
    // carries a value.
    lastMenu = menuOf(BoardMenus::recover(recoverable, lostInRestart, clockNow() - 978307200.0), "");
    lastMenu->popUp(nullptr, at, this);
}

void BridgeView::pickMenu(const std::vector<BoardMenus::Item>& items, const CGRect& under,
                          std::function<void(const std::string&)> picked) {
    auto menu = Menu::make();
    std::weak_ptr<View> weak = weak_from_this();
    for (const auto& item : items)
        menu->addItem(MenuItem::make(item.title, [weak, picked, value = item.value](MenuItem&) {
            // The weak pointer serves only as a test that the board still exists; the callback
            // itself was copied into the item.
            if (weak.lock() && picked) picked(value);
        }));
    lastMenu = menu;
    menu->popUp(nullptr, CGPoint{under.minX(), under.maxY() + 2}, this);
}

void BridgeView::confirmEnd(const std::vector<BridgeAgent>& list) {
    std::vector<std::string> labels;
    for (const auto& a : list) labels.push_back(a.label());
    const auto q = BoardMenus::endIdle(labels);
    Alert alert;
    alert.messageText = q.message;
    alert.informativeText = q.informative;
    for (const auto& b : q.buttons) alert.addButton(b);
    // runModal blocks until the user answers, and only the first button confirms. The agents
    // passed on are the ones named in the question, not whatever agents_ holds by then.
    if (alert.runModal() == ModalResponseValue::alertFirstButtonReturn && onEndConfirmed) onEndConfirmed(list);
}

void BridgeView::scrollWheel(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    auto key = ScrollClip::innermost(scrolls, Point{p.x, p.y});
    if (!key) {
        DOVARConsoleView::scrollWheel(e);
        return;
    }
    // The carry returned by one event feeds the next, so movement too small for a row isn't lost
    // between events. The board is rebuilt only once a nonzero number of rows results.
    const auto w = ScrollClip::wheel(e.scrollingDeltaY, e.hasPreciseScrollingDeltas, scrolls[*key].rowH, scrollCarry);
    scrollCarry = w.carry;
    if (w.rows != 0) scrollBy(*key, w.rows);
}

void BridgeView::keyDown(const Event& e) {
    // A pane key names a left pane, a right pane or both; a side it doesn't name goes to show as
    // nullopt.
    if (auto pane = BoardMenus::paneKey((e.modifierFlags & NSEventModifierFlagOption) != 0, e.charactersIgnoringModifiers)) {
        show(pane->left ? std::optional<LeftView>(static_cast<LeftView>(*pane->left)) : std::nullopt,
             pane->right ? std::optional<RightView>(static_cast<RightView>(*pane->right)) : std::nullopt);
        return;
    }
    // The arrows need a remembered pointer position to choose a list. Without one, or with no list
    // under it, the key goes on to the base class.
    if ((e.keyCode == 126 || e.keyCode == 125) && lastPointer)
        if (auto key = ScrollClip::innermost(scrolls, Point{lastPointer->x, lastPointer->y})) {
            scrollBy(*key, e.keyCode == 126 ? 1 : -1);
            return;
        }
    DOVARConsoleView::keyDown(e);
}

void BridgeView::scrollBy(const std::string& key, int rowsBy) {
    auto it = scrolls.find(key);
    // A list missing from scrolls is ignored, leaving lastScroll unstamped and the board as it
    // was.
    if (it == scrolls.end()) return;
    lastScroll = clockNow();
    it->second.offset = ScrollClip::step(it->second, rowsBy);
    rebuild();
}

bool BridgeView::doCommandBySelector(TextField& field, const std::string& selector) {
    // Returning false leaves the command to the field, as for other selectors or when no agent is
    // selected.
    if (selector != "insertNewline:") return false;
    if (selected >= agents_.size()) return false;
    const std::string value = field.stringValue();
    const std::string trimmed(UnicodeText::trimWhite(value));
    // Blank input is swallowed: true stops the field from handling Return, but nothing is sent and
    // the text stays.
    if (trimmed.empty()) return true;
    if (onHail) onHail(agents_[selected], trimmed);
    field.setStringValue("");
    return true;
}

}  // namespace vorn
