// Where the X11 desk's keyboard goes besides a client: to one of the program's own windows (the
// program is then the frontmost application), or to nothing at all when the screen shows no client,
// so that keys typed then reach no program whose window is out of sight.
#include <unistd.h>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

bool X11Desk::selfFrontmostLocked() const { return frontmost_ == getpid(); }

void X11Desk::ownWindowTookKeys() {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || selfFrontmostLocked()) return;
        frontmost_ = getpid();
        keysAtLocked(0);
        // Activation notices name the application that came forward; the program is not among the
        // clients, so its own record is made here.
        auto self = std::make_shared<NSRunningApplication>();
        self->processIdentifier = getpid();
        self->isActive = true;
        out.workspace.push_back(Notification(NSWorkspaceDidActivateApplicationNotification, nullptr, self));
    }
    send(out);
}

bool X11Desk::clearFocus() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || !checkWindow_) return false;
        // The check window is mapped one pixel off the screen and asks for no input: keys given to it
        // go nowhere, and it stays where it is whatever the pointer does.
        xcb_set_input_focus(x_->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, checkWindow_, XCB_CURRENT_TIME);
        x_->setWords(x_->root(), x_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, {XCB_NONE});
        frontmost_.reset();
        keysAtLocked(0);
    }
    x_->flush();
    return true;
}

}  // namespace vorn
