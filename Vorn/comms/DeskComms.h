#pragma once
// The notification comms as a part of the desk, made with the window manager: the one watcher, whose
// change callback keeps the consoles (comms switch, unread count) and the status menu in step, and
// whose banners filed with the "route" route flash their application's name on every console. Its
// callbacks hold the manager weakly. Main thread only.
#include <functional>
#include <memory>

namespace vorn {

class CommsWatcher;
class DeskCore;

class DeskComms {
public:
    explicit DeskComms(DeskCore& wm) : wm(wm) {}
    DeskComms(const DeskComms&) = delete;
    DeskComms& operator=(const DeskComms&) = delete;

    // The desk whose consoles show the comms; it owns this part.
    DeskCore& wm;

    // The watcher; none until the start (tests put theirs in first).
    std::shared_ptr<CommsWatcher> watcher;
    // Makes the watcher when none is set, sets its callbacks and starts it.
    void start();
    // Brings every console in step with the watcher: the comms switch, the unread count.
    void changed();
    // Runs after a comms change that the status menu shows (the shell rebuilds its menu).
    std::function<void()> menuChanged;
};

}  // namespace vorn
