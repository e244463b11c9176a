// The screen saver on the X11 desk: the server's MIT-SCREEN-SAVER extension tells every client that
// asks when the saver comes on and goes off (whatever started it: the idle timer, `xset s activate`, a
// locker that blanks the screen). The desk passes these on as the system's screensaver notices, so
// the window manager rests while it runs and settles when it ends.
#include <xcb/screensaver.h>

#include <cstdlib>

#include "Platform/desk/NSDistributedNotificationCenter.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

void X11Desk::watchScreenSaver() {
    xcb_connection_t* c = x_->raw();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_screensaver_id);
    if (!ext || !ext->present) return;
    screenSaverEvent_ = ext->first_event;
    xcb_screensaver_select_input(c, x_->root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
}

bool X11Desk::screenSaverEvent(xcb_generic_event_t* event) {
    if (!screenSaverEvent_ || (event->response_type & 0x7f) != screenSaverEvent_ + XCB_SCREENSAVER_NOTIFY) return false;
    auto* e = reinterpret_cast<xcb_screensaver_notify_event_t*>(event);
    // Cycle (the saver changing its picture) keeps it on; only a change of state is a notice.
    const bool on = e->state != XCB_SCREENSAVER_STATE_OFF;
    if (on != screenSaverOn_) {
        screenSaverOn_ = on;
        distributedCenter_.post(on ? kScreensaverDidStart : kScreensaverDidStop);
    }
    return true;
}

}  // namespace vorn
