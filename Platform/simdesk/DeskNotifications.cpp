// Notification Center on the simulated desk: the banners it shows, its window while they show, and
// the Accessibility tree under its application element that a reader of banners walks.
#include <algorithm>

#include "Platform/simdesk/DeskInternals.h"

namespace vorn {

namespace {

constexpr const char* centreBundle = "com.apple.notificationcenterui";
constexpr const char* centreName = "Notification Center";

// Custom actions come in the raw multi-line form the system reports for them.
std::string rawAction(const std::string& name) { return "Name:" + name + "\nTarget:0x0\nSelector:(null)"; }

// The display name of a raw action name: the text after "Name:" up to the line end.
std::string displayName(const std::string& raw) {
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

DeskNode bannerNode(const Desk::Internals::Banner& b) {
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
std::vector<DeskNode> centreTree(const std::vector<Desk::Internals::Banner>& banners, bool listOpen) {
    DeskNode menuBar = node("AXMenuBar");
    menuBar.uid = 1;
    DeskNode item = node("AXMenuBarItem");
    item.children.push_back(decoy("menu-bar-decoy"));
    menuBar.children.push_back(item);
    DeskNode deep = node("AXGroup");
    deep.uid = 5;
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
    group.children = {list};
    return {menuBar, deep, group};
}

}  // namespace

std::optional<pid_t> Desk::Internals::notificationCenterLocked() {
    for (pid_t pid : launchOrder)
        if (auto a = appLocked(pid); a && (a->bundle == centreBundle || a->name == centreName)) return pid;
    return std::nullopt;
}

void Desk::Internals::syncNotificationWindowLocked(Outbox& out) {
    auto pid = notificationCenterLocked();
    const bool wanted = pid && !displays.empty() && (!banners.empty() || notificationListOpen);
    DeskWindow* shown = notificationWindow ? windowLocked(notificationWindow) : nullptr;
    if (!wanted) {
        if (shown) destroyLocked(notificationWindow, out);
        notificationWindow = 0;
        return;
    }
    if (!shown) {
        const DeskDisplay& primary = displays.front();
        CGRect visible = visibleLocked(primary);
        DeskWindow w;
        while (windows.count(nextNumber)) ++nextNumber;
        w.number = nextNumber++;
        w.pid = *pid;
        // Just below the menu bar's level, above the Dock and every ordinary window.
        w.layer = CGWindowLevelForKey(CGWindowLevelKey::MainMenu) - 1;
        w.title = centreName;
        w.subrole.clear();
        w.buttons = 0;
        w.chrome = true;
        w.cornerSize = CGSize{0, 0};
        w.bounds = CGRect(primary.frame.maxX() - 360, visible.minY(), 360, std::min(visible.height(), 120.0));
        windows[w.number] = w;
        order.insert(order.begin(), w.number);
        notificationWindow = w.number;
        shown = windowLocked(notificationWindow);
        out.ax.push_back({*pid, notificationWindow, "AXWindowCreated"});
    }
    shown->children = centreTree(banners, notificationListOpen);
}

bool Desk::Internals::performNotificationActionLocked(const DeskNode& target, const std::string& action, Outbox& out) {
    if (target.identifier.empty() || std::find(target.actions.begin(), target.actions.end(), action) == target.actions.end())
        return false;
    std::string name = displayName(action);
    if (name != "Close" && name != "Clear All") return false;
    auto it = std::find_if(banners.begin(), banners.end(), [&](const Banner& b) { return b.banner.id == target.identifier; });
    if (it == banners.end()) return false;
    banners.erase(it);
    syncNotificationWindowLocked(out);
    return true;
}

std::string Desk::postBanner(DeskBanner banner) {
    bool running;
    {
        std::lock_guard lock(in_->mutex);
        running = in_->notificationCenterLocked().has_value();
    }
    if (!running) {
        DeskApplication centre;
        centre.bundle = centreBundle;
        centre.name = centreName;
        centre.policy = ActivationPolicy::Accessory;
        launch(centre);
    }
    Internals::Outbox out;
    std::string id;
    {
        std::lock_guard lock(in_->mutex);
        if (banner.id.empty()) banner.id = "banner-" + std::to_string(in_->nextBannerNumber++);
        id = banner.id;
        // A banner of the same identifier replaces the one shown.
        std::erase_if(in_->banners, [&](const Internals::Banner& b) { return b.banner.id == id; });
        uint64_t uid = in_->nextNodeUid + 100;  // the fixed nodes of the tree keep the low numbers
        in_->nextNodeUid += 3;
        in_->banners.insert(in_->banners.begin(), Internals::Banner{std::move(banner), uid});
        in_->syncNotificationWindowLocked(out);
    }
    in_->send(out);
    return id;
}

std::vector<DeskBanner> Desk::banners() const {
    std::lock_guard lock(in_->mutex);
    std::vector<DeskBanner> out;
    for (const auto& b : in_->banners) out.push_back(b.banner);
    return out;
}

bool Desk::closeBanner(const std::string& id) {
    return in_->mutate([&](Internals::Outbox& out) {
        auto before = in_->banners.size();
        std::erase_if(in_->banners, [&](const Internals::Banner& b) { return b.banner.id == id; });
        if (in_->banners.size() == before) return false;
        in_->syncNotificationWindowLocked(out);
        return true;
    });
}

void Desk::setNotificationListOpen(bool open) {
    in_->mutate([&](Internals::Outbox& out) {
        in_->notificationListOpen = open;
        in_->syncNotificationWindowLocked(out);
        return true;
    });
}

bool Desk::notificationListOpen() const {
    std::lock_guard lock(in_->mutex);
    return in_->notificationListOpen;
}

}  // namespace vorn
