// The screen saver's notices, as the desk passes them on: the window manager rests while it runs and
// settles when it ends.
#include "Platform/x11/X11ScreenSaver.h"

#include <xcb/screensaver.h>

namespace vorn::x11 {

void X11ScreenSaver::watch() {
    xcb_connection_t* c = x_.raw();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_screensaver_id);
    if (!ext || !ext->present) return;
    firstEvent_ = ext->first_event;
    xcb_screensaver_select_input(c, x_.root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
}

bool X11ScreenSaver::handle(const xcb_generic_event_t* event) {
    if (!firstEvent_ || (event->response_type & 0x7f) != firstEvent_ + XCB_SCREENSAVER_NOTIFY) return false;
    auto* e = reinterpret_cast<const xcb_screensaver_notify_event_t*>(event);
    // Cycle (the saver changing its picture) keeps it on; only a change of state is a notice.
    const bool on = e->state != XCB_SCREENSAVER_STATE_OFF;
    if (on != on_) {
        on_ = on;
        if (changed_) changed_(on);
    }
    return true;
}

}  // namespace vorn::x11
