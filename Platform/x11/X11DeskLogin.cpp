// The login session's lock and the machine's sleep on the X11 desk. X itself knows neither: the login
// manager (logind) does, and tells it on the system bus. Its news become the same notices the Mac's
// session gives: a locked screen, the machine going to sleep with its displays, and waking.
#include "Platform/bus/LoginSession.h"
#include "Platform/desk/NSDistributedNotificationCenter.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

void X11Desk::followLogin() {
    std::weak_ptr<X11Desk> weak = weak_from_this();
    LoginSession::Handlers handlers;
    handlers.locked = [weak](bool locked) {
        auto self = weak.lock();
        if (!self || self->stopped_) return;
        self->loginLocked_ = locked;
        self->distributedCenter_.post(locked ? kScreenIsLocked : kScreenIsUnlocked);
    };
    handlers.sleeping = [weak](bool asleep) {
        auto self = weak.lock();
        if (!self || self->stopped_) return;
        // The machine's sleep takes its displays with it: both notices, as a Mac sends them, in the
        // order they happen (going down: the machine's first; coming up: the machine's first too).
        if (asleep) {
            self->workspaceCenter_.post("NSWorkspaceWillSleepNotification");
            self->setDisplaysAsleep(DisplaySleep::system, true);
        } else {
            self->workspaceCenter_.post("NSWorkspaceDidWakeNotification");
            self->setDisplaysAsleep(DisplaySleep::system, false);
        }
    };
    login_ = LoginSession::follow(std::move(handlers));
}

void X11Desk::setDisplaysAsleep(DisplaySleep source, bool asleep) {
    const bool before = displaysAsleep();
    if (asleep) displaySleep_ |= unsigned(source);
    else displaySleep_ &= ~unsigned(source);
    const bool now = displaysAsleep();
    if (now != before)
        workspaceCenter_.post(now ? NSWorkspaceScreensDidSleepNotification : NSWorkspaceScreensDidWakeNotification);
}

}  // namespace vorn
