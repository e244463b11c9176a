// Reading the desktop's settings and resources for the X11 desk.
#include "Platform/x11/X11Settings.h"

#include <cstdlib>

#include "Platform/log/SystemLog.h"
#include "Platform/x11/XResources.h"
#include "Platform/x11/XSettings.h"

namespace vorn::x11 {

// Keeps the settings of one manager window cached. watch() finds the selection's owner, subscribes
// to its events and calls read(), which sets reduceMotion_ and runs the icon theme hook. handle()
// leads back in: a changed property means another read(), while the owner's end or a MANAGER
// message starts over at watch(). resourceScale() stands apart and asks the root window at each
// call.
xcb_atom_t X11Settings::selection() { return x_.atom("_XSETTINGS_S" + std::to_string(x_.screenNumber())); }

void X11Settings::watch() {
    xcb_connection_t* c = x_.raw();
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection()), nullptr);
    owner_ = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    if (owner_) {
        // Its changes and its end; a window that is already gone answers with an error, ignored.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, owner_, XCB_CW_EVENT_MASK, &mask);
    }
    // Runs without an owner too, so a vanished manager's values give way to the defaults. Reading
    // after subscribing means a change made in between still brings an event.
    read();
}

void X11Settings::read() {
    std::optional<XSettings> settings;
    if (owner_)
        if (auto p = x_.property(owner_, x_.atom("_XSETTINGS_SETTINGS"), 1 << 16)) settings = XSettings::parse(p->bytes);
    reduceMotion_ = settings ? settings->reduceMotion().value_or(false) : false;
    if (hooks_.iconTheme) hooks_.iconTheme(settings ? settings->text("Net/IconThemeName").value_or("") : "");
}

double X11Settings::resourceScale() {
    auto resources = x_.property(x_.root(), XCB_ATOM_RESOURCE_MANAGER, 1 << 16);
    // No resources at all is an ordinary case and stays silent; only an error from backingScale()
    // is logged.
    if (!resources) return 1;
    auto scale = XResources::backingScale(resources->bytes);
    if (scale) return *scale;
    SystemLog::warning(scale.error() + ": one pixel a point");
    return 1;
}

void X11Settings::handle(const xcb_generic_event_t* event) {
    // The top bit marks events sent by another client: a sent client message arrives as 161, and
    // 161 & 0x7f is 33, XCB_CLIENT_MESSAGE.
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (owner_ && e->window == owner_ && e->atom == x_.atom("_XSETTINGS_SETTINGS")) read();
            if (e->window == x_.root() && e->atom == XCB_ATOM_RESOURCE_MANAGER && hooks_.resourcesChanged)
                hooks_.resourcesChanged();
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (owner_ && reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == owner_) watch();
            break;
        case XCB_CLIENT_MESSAGE: {
            // A new manager announces itself to the root's listeners with MANAGER.
            auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (e->type == x_.atom("MANAGER") && e->format == 32 && e->data.data32[1] == selection()) watch();
            break;
        }
        default: break;
    }
}

}  // namespace vorn::x11
