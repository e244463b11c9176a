/*
 * Holds the posted banners, newest first, and mirrors them as a tree of accessibility nodes in one
 * window that belongs to the running Notification Center application. Posting, closing and opening
 * the list change the state under the window table's mutex and then call syncWindowLocked(), which
 * creates, refills or destroys the window to match. What other parties must be told gathers in an
 * outbox and is sent once the mutex is released.
 */
#include "Platform/simdesk/DeskNotificationCenter.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr const char* centreBundle = "com.apple.notificationcenterui";
constexpr const char* centreName = "Notification Center";

// Custom actions come in the raw multi-line form the system reports for them.
std::string rawAction(const std::string& name) { return "Name:" + name + "\nTarget:0x0\nSelector:(null)"; }

// The display name of a raw action name: the text after "Name:" up to the line end.
std::string displayName(const std::string& raw) {
    // "Name:Close\nTarget:0x0\nSelector:(null)" gives "Close", while a plain name such as
    // "AXPress" comes back whole. Without a line end, find gives npos and the rest of the string
    // is kept.
    if (raw.rfind("Name:", 0) != 0) return raw;
    std::string rest = raw.substr(5);
    return rest.substr(0, rest.find('\n'));
}

DeskNode node(std::string role, std::string subrole = {}, std::string identifier = {}) {
    DeskNode n;
    n.role = std::move(role);
    n.subrole = std::move(subrole);
    n.identifier = std::move(identifier);
    return n;
}

// The identifier is the banner's id, by which performActionLocked() finds the banner again. When
// both flags are set, the alert subrole wins, but the actions and the description still show the
// stack.
DeskNode bannerNode(const DeskNotificationCenter::Banner& b) {
    const DeskBanner& d = b.banner;
    DeskNode n = node("AXGroup",
                      d.alert   ? "AXNotificationCenterAlert"
                      : d.stack ? "AXNotificationCenterBannerStack"
                                : "AXNotificationCenterBanner",
                      d.id);
    n.uid = b.uid;
    n.description = d.app + ", " + d.title + ", " + d.body + (d.stack ? ", stacked" : "");
    n.actions = {"AXPress", rawAction("Close")};
    if (d.stack) n.actions.push_back(rawAction("Clear All"));
    if (d.alert) n.actions.push_back(rawAction("Show"));
    DeskNode title = node("AXStaticText", {}, "title");
    title.value = d.title;
    title.uid = b.uid + 1;
    DeskNode body = node("AXStaticText", {}, "body");
    body.value = d.body;
    body.uid = b.uid + 2;
    n.children = {title, body};
    return n;
}

// It offers Close like a real banner, but performActionLocked() answers false for it as long as no
// banner carries its id.
DeskNode decoy(const std::string& id) {
    DeskNode n = node("AXGroup", "AXNotificationCenterBanner", id);
    n.description = "Decoy, " + id + ", never a notification";
    n.actions = {rawAction("Close")};
    return n;
}

// The tree below Notification Center's window: a menu bar holding a banner-like element (a reader
// skips menu bars whole), a deep stack of groups with another one at its bottom (below the depth a
// reader goes to), and the banners three levels down, beside the widget editor button while the full
// list is open.
std::vector<DeskNode> centreTree(const std::vector<DeskNotificationCenter::Banner>& banners, bool listOpen) {
    DeskNode menuBar = node("AXMenuBar");
    menuBar.uid = 1;
    DeskNode item = node("AXMenuBarItem");
    item.children.push_back(decoy("menu-bar-decoy"));
    menuBar.children.push_back(item);
    DeskNode deep = node("AXGroup");
    deep.uid = 5;
    // Each children vector on this path gets a single element, so the pointer to the newest node
    // stays valid while the chain grows. Twelve groups are nested under `deep`, which puts the
    // decoy thirteen levels below it.
    DeskNode* deepest = &deep;
    for (int i = 0; i < 12; ++i) {
        deepest->children.push_back(node("AXGroup"));
        deepest = &deepest->children.back();
    }
    deepest->children.push_back(decoy("too-deep-decoy"));
    DeskNode list = node("AXScrollArea", {}, "notification-center-list");
    list.uid = 2;
    for (const auto& b : banners) list.children.push_back(bannerNode(b));
    if (listOpen) {
        DeskNode editor = node("AXButton", {}, "widget-editor-button");
        editor.uid = 3;
        editor.description = "Edit Widgets";
        list.children.push_back(editor);
    }
    DeskNode group = node("AXGroup");
    group.uid = 4;
    // This copies the list, so everything in it has to be added before this point.
    group.children = {list};
    return {menuBar, deep, group};
}

}  // namespace

// The first match in launch order wins, by bundle or by name.
std::optional<pid_t> DeskNotificationCenter::centreLocked() const {
    for (pid_t pid : table_.launchOrder)
        if (auto a = table_.appLocked(pid); a && (a->bundle == centreBundle || a->name == centreName)) return pid;
    return std::nullopt;
}

// Works from the present state alone, so it can be called after any change. The window is wanted
// when the application runs, a display exists, and there are banners or the list is open; window_
// is 0 while none is shown.
void DeskNotificationCenter::syncWindowLocked(DeskWindowTable::Outbox& out) {
    auto pid = centreLocked();
    const bool wanted = pid && !table_.displays.empty() && (!banners_.empty() || listOpen_);
    DeskWindow* shown = window_ ? table_.windowLocked(window_) : nullptr;
    if (!wanted) {
        if (shown) table_.destroyLocked(window_, out);
        window_ = 0;
        return;
    }
    if (!shown) {
        const DeskDisplay& primary = table_.displays.front();
        CGRect visible = table_.visibleLocked(primary);
        DeskWindow w;
        while (table_.windows.count(table_.nextNumber)) ++table_.nextNumber;
        // Numbers already in use are skipped: with 100 and 101 taken and nextNumber at 100, this
        // window gets 102 and 103 comes next.
        w.number = table_.nextNumber++;
        w.pid = *pid;
        // Just below the menu bar's level, above the Dock and every ordinary window.
        w.layer = CGWindowLevelForKey(CGWindowLevelKey::MainMenu) - 1;
        w.title = centreName;
        w.subrole.clear();
        w.buttons = 0;
        w.chrome = true;
        w.cornerSize = CGSize{0, 0};
        // A strip at the right edge of the primary display: with the frame ending at x = 1440 and
        // a visible area 800 high, it starts at 1080 and is 120 high. A visible area lower than
        // 120 limits the height.
        w.bounds = CGRect(primary.frame.maxX() - 360, visible.minY(), 360, std::min(visible.height(), 120.0));
        table_.windows[w.number] = w;
        table_.order.insert(table_.order.begin(), w.number);
        window_ = w.number;
        // The table holds its own copy of `w`, so the tree below must go into the stored window,
        // not the local one.
        shown = table_.windowLocked(window_);
        out.ax.push_back({*pid, window_, "AXWindowCreated"});
    }
    // The whole tree is rebuilt at each sync. Nodes are recognisable across rebuilds by their
    // uids, which are fixed for the frame and kept with each banner.
    shown->children = centreTree(banners_, listOpen_);
}

bool DeskNotificationCenter::performActionLocked(const DeskNode& target, const std::string& action, DeskWindowTable::Outbox& out) {
    // The action must match in its full raw form; "Close" alone is not in the list.
    if (target.identifier.empty() || std::find(target.actions.begin(), target.actions.end(), action) == target.actions.end())
        return false;
    std::string name = displayName(action);
    // Both actions remove just the one banner entry, a stack included. AXPress and Show are not
    // handled here and answer false.
    if (name != "Close" && name != "Clear All") return false;
    auto it = std::find_if(banners_.begin(), banners_.end(), [&](const Banner& b) { return b.banner.id == target.identifier; });
    if (it == banners_.end()) return false;
    banners_.erase(it);
    // The sync replaces the window's tree, so if `target` lies in it the reference is dead from
    // here on.
    syncWindowLocked(out);
    return true;
}

DeskApplication DeskNotificationCenter::application() {
    DeskApplication centre;
    centre.bundle = centreBundle;
    centre.name = centreName;
    centre.policy = ActivationPolicy::Accessory;
    return centre;
}

bool DeskNotificationCenter::running() const {
    std::lock_guard lock(table_.mutex);
    return centreLocked().has_value();
}

std::string DeskNotificationCenter::post(DeskBanner banner) {
    DeskWindowTable::Outbox out;
    std::string id;
    {
        std::lock_guard lock(table_.mutex);
        if (banner.id.empty()) banner.id = "banner-" + std::to_string(nextBannerNumber_++);
        // Kept apart because the banner is moved into the list below, while the id is still to be
        // returned.
        id = banner.id;
        // A banner of the same identifier replaces the one shown.
        std::erase_if(banners_, [&](const Banner& b) { return b.banner.id == id; });
        // Each banner takes three uids, for itself, its title and its body: with nextNodeUid_ at 1
        // it gets 101 to 103, the next one 104 to 106. A replacement gets new uids too.
        uint64_t uid = nextNodeUid_ + 100;  // the fixed nodes of the tree keep the low numbers
        nextNodeUid_ += 3;
        banners_.insert(banners_.begin(), Banner{std::move(banner), uid});
        // If the application is not running, the banner is kept and appears at the first sync that
        // finds it.
        syncWindowLocked(out);
    }
    table_.send(out);
    return id;
}

std::vector<DeskBanner> DeskNotificationCenter::banners() const {
    std::lock_guard lock(table_.mutex);
    std::vector<DeskBanner> out;
    for (const auto& b : banners_) out.push_back(b.banner);
    return out;
}

bool DeskNotificationCenter::close(const std::string& id) {
    return table_.mutate([&](DeskWindowTable::Outbox& out) {
        auto before = banners_.size();
        std::erase_if(banners_, [&](const Banner& b) { return b.banner.id == id; });
        // An unknown id changes nothing, so the window is left as it is.
        if (banners_.size() == before) return false;
        syncWindowLocked(out);
        return true;
    });
}

// Opening the list shows the window even without banners; closing it then takes the window away.
void DeskNotificationCenter::setListOpen(bool open) {
    table_.mutate([&](DeskWindowTable::Outbox& out) {
        listOpen_ = open;
        syncWindowLocked(out);
        return true;
    });
}

bool DeskNotificationCenter::listOpen() const {
    std::lock_guard lock(table_.mutex);
    return listOpen_;
}

}  // namespace vorn
