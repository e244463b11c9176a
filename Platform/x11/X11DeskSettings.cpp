// The desktop's settings on the X11 desk: the XSETTINGS manager (a desktop's settings daemon, or
// xsettingsd) owns _XSETTINGS_S<screen> and keeps the settings in a property of its window. The desk
// reads them at start and again whenever the property changes or another manager takes over, as
// toolkits do; with no manager the desktop says nothing and the defaults hold.
#include <xcb/xcb.h>

#include <cstdlib>

#include "Platform/log/SystemLog.h"
#include "Platform/x11/X11Desk.h"
#include "Platform/x11/XResources.h"
#include "Platform/x11/XSettings.h"

namespace vorn {

void X11Desk::watchSettings() {
    xcb_connection_t* c = x_->raw();
    const xcb_atom_t selection = x_->atom("_XSETTINGS_S" + std::to_string(x_->screenNumber()));
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    settingsOwner_ = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    if (settingsOwner_) {
        // Its changes and its end; a window that is already gone answers with an error, ignored.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, settingsOwner_, XCB_CW_EVENT_MASK, &mask);
    }
    readSettings();
}

void X11Desk::readSettings() {
    std::optional<x11::XSettings> settings;
    if (settingsOwner_)
        if (auto p = x_->property(settingsOwner_, x_->atom("_XSETTINGS_SETTINGS"), 1 << 16))
            settings = x11::XSettings::parse(p->bytes);
    reduceMotion_ = settings ? settings->reduceMotion().value_or(false) : false;
    desktopIcons_.setTheme(settings ? settings->text("Net/IconThemeName").value_or("") : "");
}

double X11Desk::resourceScale() {
    auto resources = x_->property(x_->root(), XCB_ATOM_RESOURCE_MANAGER, 1 << 16);
    if (!resources) return 1;
    auto scale = x11::XResources::backingScale(resources->bytes);
    if (scale) return *scale;
    SystemLog::warning(scale.error() + ": one pixel a point");
    return 1;
}

void X11Desk::followResources() {
    const double scale = resourceScale();
    {
        std::lock_guard lock(mutex_);
        if (scale == pixels_.scale) return;
        pixels_.scale = scale;
    }
    SystemLog::info("the display's resolution changed: " + std::to_string(scale) + " pixels a point");
    if (tapRouter_) tapRouter_->setPixels(pixels_);
    // The pointer's place and the displays are in points: both are read again.
    pointerMoved_ = true;
    if (own_.rescaled) own_.rescaled();
    scheduleDisplayRefresh();
}

void X11Desk::settingsEvent(xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (settingsOwner_ && e->window == settingsOwner_ && e->atom == x_->atom("_XSETTINGS_SETTINGS")) readSettings();
            if (e->window == x_->root() && e->atom == XCB_ATOM_RESOURCE_MANAGER) followResources();
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (settingsOwner_ && reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == settingsOwner_) watchSettings();
            break;
        case XCB_CLIENT_MESSAGE: {
            // A new manager announces itself to the root's listeners with MANAGER.
            auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->type == x_->atom("MANAGER") && e->format == 32 &&
                e->data.data32[1] == x_->atom("_XSETTINGS_S" + std::to_string(x_->screenNumber())))
                watchSettings();
            break;
        }
        default: break;
    }
}

}  // namespace vorn
