#pragma once
// Feeds the comms queue from Notification Center. While switched on it looks every 0.5 s whether
// Notification Center has a window on screen; when it has, it reads Notification Center's
// Accessibility tree on the serial queue "vorn.comms.ax", and back on the main thread offers every
// banner to the queue, clears those the queue files (by the banner's own close action), logs each
// filing, remembers the applications it met and tells its owner. On a Linux desktop the banners are
// the notifications sent on the session bus: while switched on it watches them there too (app name,
// summary and body), and closes those the queue files through the notification daemon. The switch,
// the routes and the known applications survive restarts in the user defaults ("comms.enabled",
// "comms.routes", "comms.knownApps"). Main thread, except the snapshot and the dismissals.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/desk/AXUIElement.h"
#include "Platform/notifications/NotificationBus.h"
#include "VornCore/comms/AXNode.h"
#include "VornCore/comms/CommsQueue.h"

namespace vorn {

class UserDefaults;

class CommsWatcher : public std::enable_shared_from_this<CommsWatcher> {
public:
    // Reads the switch, routes and known applications from the defaults; does not start watching.
    static std::shared_ptr<CommsWatcher> make(UserDefaults& defaults, RunLoop& loop = RunLoop::main());
    ~CommsWatcher();
    CommsWatcher(const CommsWatcher&) = delete;
    CommsWatcher& operator=(const CommsWatcher&) = delete;

    CommsQueue queue;
    std::function<void()> onChange;                 // after every change a view may show
    std::function<void(const CommsItem&)> onFiled;  // a banner filed with the route "route"
    // The session bus's notifications could not be watched: what is missing, in the few words a
    // console's pill shows ("no session bus"); `unwatched()` has the whole sentence.
    std::function<void(const std::string& missing)> onUnwatched;
    // How the session bus's notifications are watched while switched on; none: not at all.
    std::function<std::shared_ptr<NotificationBus>(NotificationBus::Handlers)> watchNotifications =
        NotificationBus::watch;
    // Where the watcher's lines go; the application log unless replaced.
    std::function<void(const std::string&)> log;

    bool enabled() const { return enabled_; }
    bool armed() const { return timer_.has_value(); }
    bool scanning() const { return scanning_; }
    // Whether the session bus's notifications are being watched (the bus accepted the monitor).
    bool watchingBus() const { return busWatched_; }
    // Why they are not, while switched on and the bus refused; empty otherwise.
    const std::string& unwatched() const { return unwatched_; }
    // The sentence for a refusal of the bus (its error text as the bus gave it), and its few words.
    static std::string unwatchedNotice(const std::string& error);
    static std::string unwatchedLabel(const std::string& error);
    void setEnabled(bool on);
    void setRoute(CommsRoute route, const std::string& app);
    // Arms the timer when switched on; called once by the owner after it set the callbacks.
    void start();

    // How deep the snapshot reads children (the root is depth 0).
    static constexpr int depthLimit = 9;
    static constexpr double interval = 0.5;
    static constexpr float messagingTimeout = 0.15f;

private:
    CommsWatcher(UserDefaults& defaults, RunLoop& loop);
    void arm();
    void tick();
    static AXNode snapshot(const AXUIElementRef& element, int depth, std::vector<AXUIElementRef>& elements);
    void digest(const AXNode& tree, const std::vector<AXUIElementRef>& elements);
    static std::optional<pid_t> ncPidOnScreen();
    void takeBaseline(const std::vector<CommsItem>& items);
    // Offers one banner to the queue and acts on the decision; `dismiss` closes the banner.
    void offer(const CommsItem& item, bool listOpen, const std::function<void()>& dismiss);
    void watchBus();
    void posted(const NotificationBus::Posted& notification);
    void saveKnownApps();
    void changed();

    UserDefaults& defaults_;
    RunLoop& loop_;
    bool enabled_ = false;
    std::optional<uint64_t> timer_;
    bool needsBaseline_ = true;
    bool scanning_ = false;
    SerialQueue axQueue_;
    std::shared_ptr<NotificationBus> bus_;
    bool busWatched_ = false;
    std::string unwatched_;
};

}  // namespace vorn
