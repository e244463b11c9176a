/*
 * Collects notifications from two sources and files them through one queue. While switched on, a
 * timer looks for Notification Center's window, has its accessibility tree read on a separate
 * queue and digests the result, and a session bus watch delivers posted notifications directly.
 * Both paths end in offer(), where the queue decides whether an item is ignored, announced or its
 * banner dismissed. The first scan after switching on is only a baseline, so that items already
 * there are not routed. The switch, the routes and the known apps are kept in the user defaults.
 */
#include "Vorn/comms/CommsWatcher.h"

#include <nlohmann/json.hpp>

#include "Platform/desk/WindowList.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "VornCore/comms/Comms.h"

namespace vorn {

namespace {

constexpr const char* enabledKey = "comms.enabled";
constexpr const char* routesKey = "comms.routes";
constexpr const char* knownAppsKey = "comms.knownApps";

// A failed read, a missing attribute and a value that is not text all come back as nullopt, so
// callers need no separate error path.
std::optional<std::string> textAttribute(const AXUIElementRef& element, const char* attribute) {
    CFValue v;
    if (AXUIElementCopyAttributeValue(element, attribute, &v) != kAXErrorSuccess || !v.string()) return std::nullopt;
    return *v.string();
}

// The stored routes: a dictionary whose values are all strings, else nothing; values other than the
// route words are dropped, and "pass" is what an absent entry means anyway.
std::map<std::string, CommsRoute> storedRoutes(const UserDefaults& defaults) {
    std::map<std::string, CommsRoute> out;
    auto stored = defaults.json(routesKey);
    if (!stored || !stored->is_object()) return out;
    for (const auto& [app, value] : stored->items())
        if (!value.is_string()) return {};
    for (const auto& [app, value] : stored->items()) {
        auto route = commsRouteFromRaw(value.get<std::string>());
        if (route && *route != CommsRoute::pass) out[app] = *route;
    }
    return out;
}

}  // namespace

// The timer, scan and bus callbacks hold weak_from_this(), which works only for an object owned by
// a shared_ptr, so the watcher has to be created this way.
std::shared_ptr<CommsWatcher> CommsWatcher::make(UserDefaults& defaults, RunLoop& loop) {
    return std::shared_ptr<CommsWatcher>(new CommsWatcher(defaults, loop));
}

// Only loads the stored settings; nothing is watched until start() or setEnabled(), because
// weak_from_this() cannot be used before a shared_ptr owns the object.
CommsWatcher::CommsWatcher(UserDefaults& defaults, RunLoop& loop)
    : log(Log::info), defaults_(defaults), loop_(loop), axQueue_("vorn.comms.ax", loop) {
    enabled_ = defaults_.boolValue(enabledKey).value_or(false);
    queue.routes = storedRoutes(defaults_);
    // Known apps are loaded last because a bad entry leaves the constructor at once; any step
    // added after this block would be skipped in that case.
    if (auto known = defaults_.json(knownAppsKey); known && known->is_array()) {
        std::vector<std::string> apps;
        for (const auto& app : *known) {
            if (!app.is_string()) return;  // one of another type: the whole setting is ignored
            apps.push_back(app.get<std::string>());
        }
        queue.learn(apps);
    }
}

CommsWatcher::~CommsWatcher() {
    if (timer_) loop_.cancel(*timer_);
}

// Switching off undoes what arm() set up, timer and bus watch alike, and clears the queue. Setting
// the state it already has does nothing, so it neither writes the defaults nor calls onChange.
void CommsWatcher::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    defaults_.setBool(enabledKey, on);
    if (!on) {
        if (timer_) loop_.cancel(*timer_);
        timer_.reset();
        bus_.reset();
        busWatched_ = false;
        unwatched_.clear();
        queue.clear(std::nullopt);
    } else {
        // Asked for at each switching on, before arm(), so that the first tick treats what is on
        // screen as old.
        needsBaseline_ = true;
        arm();
    }
    log(on ? "comms: on" : "comms: off");
    changed();
}

// Pass is kept as the absence of an entry, the same form storedRoutes() gives on loading. The
// whole table is written each time, so a removed app disappears from the defaults too.
void CommsWatcher::setRoute(CommsRoute route, const std::string& app) {
    if (route == CommsRoute::pass) queue.routes.erase(app);
    else queue.routes[app] = route;
    nlohmann::json table = nlohmann::json::object();
    for (const auto& [name, r] : queue.routes) table[name] = std::string(rawValue(r));
    defaults_.setJson(routesKey, table);
    log("comms: " + app + " \u2192 " + std::string(rawValue(route)));
    changed();
}

// Needed for a watcher whose stored setting was on, since the constructor arms nothing. With a
// timer already running the call has no effect.
void CommsWatcher::start() {
    if (enabled_ && !timer_) arm();
}

// May be called repeatedly: watchBus() and the timer test each keep a second watch or timer from
// being made.
void CommsWatcher::arm() {
    watchBus();
    if (timer_) return;
    std::weak_ptr<CommsWatcher> weak = weak_from_this();
    timer_ = loop_.everyAligned(interval, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

// One round of the scan. A tick that comes while an earlier scan is still out is dropped, not
// queued, so a slow tree cannot pile up work.
void CommsWatcher::tick() {
    if (!enabled_ || scanning_) return;
    auto pid = ncPidOnScreen();
    if (!pid) {
        // A baseline waiting for a window that is not there is taken empty now: the first banner
        // that brings the window is then a new one and gets routed, not swallowed into the baseline.
        if (needsBaseline_) takeBaseline({});
        return;
    }
    // Set before the work is handed over and cleared by digest() on both of its ways out; an exit
    // added there without clearing it would stop all later scans.
    scanning_ = true;
    std::weak_ptr<CommsWatcher> weak = weak_from_this();
    struct Snapshot {
        AXNode tree;
        std::vector<AXUIElementRef> elements;
    };
    // The reading function captures only the pid and touches no member of the watcher, so
    // snapshot() has to stay static. Tree and elements travel together because each node's ref is
    // an index into the elements. The messaging timeout limits how long an app that does not
    // answer can hold up a call.
    axQueue_.async<std::shared_ptr<Snapshot>>(
        [pid = *pid] {
            auto app = AXUIElementCreateApplication(pid);
            AXUIElementSetMessagingTimeout(app, messagingTimeout);
            auto out = std::make_shared<Snapshot>();
            out->tree = snapshot(app, 0, out->elements);
            return out;
        },
        [weak](std::shared_ptr<Snapshot> taken) {
            if (auto self = weak.lock()) self->digest(taken->tree, taken->elements);
        });
}

// Gives the owner of the first Notification Center window on screen with a layer above 0; windows
// at layer 0 or below are passed over. If that window has no readable pid, the search ends with
// nullopt and does not try another one.
std::optional<pid_t> CommsWatcher::ncPidOnScreen() {
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    if (!list) return std::nullopt;
    for (const CFValue& entry : *list) {
        const CFDictionary* d = entry.dictionary();
        if (!d) continue;
        auto owner = d->find(kCGWindowOwnerName);
        if (owner == d->end() || !owner->second.string() || *owner->second.string() != "Notification Center") continue;
        auto layer = d->find(kCGWindowLayer);
        if (layer == d->end() || !layer->second.integer() || *layer->second.integer() <= 0) continue;
        auto pid = d->find(kCGWindowOwnerPID);
        if (pid == d->end() || !pid->second.integer()) return std::nullopt;
        return static_cast<pid_t>(static_cast<int32_t>(*pid->second.integer()));
    }
    return std::nullopt;
}

// Records the element before its children, so refs are numbered in visiting order: the root gets
// 0, its first child 1, that child's own child 2, and the root's second child 3. The limit stops
// the descent, not the recording: with a limit of 3, nodes at depth 4 are still stored, without
// children. Unreadable actions become an empty list and a missing role becomes "?".
AXNode CommsWatcher::snapshot(const AXUIElementRef& element, int depth, std::vector<AXUIElementRef>& elements) {
    AXNode node;
    std::vector<std::string> actions;
    if (AXUIElementCopyActionNames(element, &actions) != kAXErrorSuccess) actions.clear();
    node.ref = static_cast<std::int64_t>(elements.size());
    elements.push_back(element);
    node.role = textAttribute(element, "AXRole").value_or("?");
    node.subrole = textAttribute(element, "AXSubrole");
    node.identifier = textAttribute(element, "AXIdentifier");
    node.description = textAttribute(element, "AXDescription");
    node.value = textAttribute(element, "AXValue");
    node.actions = std::move(actions);
    if (depth <= depthLimit) {
        CFValue children;
        if (AXUIElementCopyAttributeValue(element, "AXChildren", &children) == kAXErrorSuccess && children.array()) {
            for (const CFValue& c : *children.array()) {
                if (!c.element()) continue;
                // Menu bars are skipped whole: they hold nothing of Notification Center's banners.
                if (textAttribute(*c.element(), "AXRole") == "AXMenuBar") continue;
                node.children.push_back(snapshot(*c.element(), depth + 1, elements));
            }
        }
    }
    return node;
}

// Hands the items to the queue as already seen and files none of them. The known apps are copied
// beforehand, so the comparison shows whether the baseline brought a new app and the defaults need
// writing.
void CommsWatcher::takeBaseline(const std::vector<CommsItem>& items) {
    needsBaseline_ = false;
    auto known = queue.knownApps();
    queue.baseline(items);
    log("comms: baseline \u2014 " + std::to_string(items.size()) + " item(s) already in Notification Center left alone");
    if (queue.knownApps() != known) {
        saveKnownApps();
        changed();
    }
}

// Turns a finished scan into items. While a baseline is due they all go to it and none is offered.
void CommsWatcher::digest(const AXNode& tree, const std::vector<AXUIElementRef>& elements) {
    auto items = Comms::items(tree);
    if (needsBaseline_) {
        takeBaseline(items);
        scanning_ = false;
        return;
    }
    auto known = queue.knownApps();
    bool listOpen = Comms::listIsOpen(tree);
    for (const CommsItem& item : items) {
        std::function<void()> dismiss;
        // An item can be dismissed only if it names an action and its ref lies within this scan's
        // elements. The closure copies the element and the action, as the action runs later on the
        // accessibility queue, when the scan's list may be gone.
        if (item.dismissAction && item.ref >= 0 && static_cast<std::size_t>(item.ref) < elements.size())
            dismiss = [this, element = elements[static_cast<std::size_t>(item.ref)], action = *item.dismissAction] {
                axQueue_.async([element, action] { AXUIElementPerformAction(element, action); });
            };
        offer(item, listOpen, dismiss);
    }
    // A filed item from a new app can call onChange twice, once in offer() and once here, so the
    // handler must cope with repeats.
    if (queue.knownApps() != known) {
        saveKnownApps();
        changed();
    }
    scanning_ = false;
}

// The common end of both sources. An ignored item leaves no log line and no call; a quiet one
// skips onFiled but still reports a change. `dismiss` may be empty, for items that have no means
// of being closed, and is called, if at all, before this returns.
void CommsWatcher::offer(const CommsItem& item, bool listOpen, const std::function<void()>& dismiss) {
    auto decision = queue.offer(item, listOpen);
    if (decision.kind == CommsQueue::Decision::Kind::ignore) return;
    log("comms: filed " + item.app + (decision.quiet ? " (muted)" : "") +
        (decision.dismiss ? " \u00b7 banner dismissed" : ""));
    if (decision.dismiss && dismiss) dismiss();
    if (!decision.quiet && onFiled) onFiled(item);
    changed();
}

// Does nothing when a watch exists or when no watchNotifications function is set; the timed scan
// then works alone.
void CommsWatcher::watchBus() {
    if (bus_ || !watchNotifications) return;
    std::weak_ptr<CommsWatcher> weak = weak_from_this();
    NotificationBus::Handlers handlers;
    handlers.posted = [weak](const NotificationBus::Posted& notification) {
        if (auto self = weak.lock()) self->posted(notification);
    };
    handlers.ready = [weak](const std::string& error) {
        auto self = weak.lock();
        // switching off resets bus_, so a report that arrives afterwards is ignored and cannot
        // bring back the notice just cleared.
        if (!self || !self->bus_) return;
        self->busWatched_ = error.empty();
        if (error.empty()) return self->log("comms: watching the notifications on the session bus");
        self->log("comms: the notifications on the session bus are not watched \u2014 " + error);
        self->unwatched_ = unwatchedNotice(error);
        if (self->onUnwatched) self->onUnwatched(unwatchedLabel(error));
        self->changed();
    };
    bus_ = watchNotifications(std::move(handlers));
}

// rfind with position 0 tests for a prefix: an error that starts with "no session bus" matches,
// one that has it further in does not. unwatchedLabel() makes the same test, so the two must
// change together.
std::string CommsWatcher::unwatchedNotice(const std::string& error) {
    if (error.rfind("no session bus", 0) == 0)
        return "No session bus: notifications are not watched (run Vorn in a desktop session or under dbus-run-session)";
    return "The session bus refused to show Vorn the notifications: " + error;
}

std::string CommsWatcher::unwatchedLabel(const std::string& error) {
    return error.rfind("no session bus", 0) == 0 ? "no session bus" : "notifications not watched";
}

// A notification sent on the session bus is a banner: its app name (the sender's own, "Notification"
// when it gives none), its summary as the title and its body. It is new by construction (it was sent
// while watching), so no baseline holds it back; a daemon that gave it an id closes it on dismissal.
void CommsWatcher::posted(const NotificationBus::Posted& notification) {
    // A notification can still be delivered after switching off, and is then dropped.
    if (!enabled_) return;
    CommsItem item;
    item.id = notification.key;
    item.app = notification.app.empty() ? "Notification" : notification.app;
    item.title = notification.summary;
    item.body = notification.body;
    // There is no accessibility element behind it, and -1 is below the range digest() accepts as
    // an index. Closing goes through the bus by id instead, so a notification without an id gets
    // no dismiss function.
    item.ref = -1;
    std::function<void()> dismiss;
    if (notification.id) {
        item.dismissAction = "CloseNotification";
        dismiss = [id = *notification.id] { NotificationBus::close(id); };
    }
    auto known = queue.knownApps();
    offer(item, false, dismiss);
    if (queue.knownApps() != known) {
        saveKnownApps();
        changed();
    }
}

// Writes the whole set, replacing the stored one; the callers compare first and come here only
// when it has changed.
void CommsWatcher::saveKnownApps() {
    // A set of UTF-8 texts is in code-point order already.
    const auto& known = queue.knownApps();
    defaults_.setStringArray(knownAppsKey, std::vector<std::string>(known.begin(), known.end()));
}

void CommsWatcher::changed() {
    if (onChange) onChange();
}

}  // namespace vorn
