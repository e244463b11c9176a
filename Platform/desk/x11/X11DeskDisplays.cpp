// Displays of the X11 desk: RandR 1.5 monitors, the primary first; visible frames less the docks'
// struts; changes (which come as the root's ConfigureNotify and as RandR notices, often several for
// one change) coalesced to one screen-parameters notice per turn of the main loop.
#include <xcb/randr.h>

#include <cstdlib>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/desk/x11/X11Desk.h"

namespace vorn {

namespace {

bool builtinName(const std::string& name) {
    return name.rfind("eDP", 0) == 0 || name.rfind("LVDS", 0) == 0 || name.rfind("DSI", 0) == 0;
}

}  // namespace

void X11Desk::refreshDisplays(bool notify) {
    xcb_connection_t* c = x_->raw();
    std::vector<x11::Monitor> found;
    if (randr_) {
        auto* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x_->root(), 1), nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it)) {
                x11::Monitor m;
                m.name = x_->atomName(it.data->name);
                m.frame = CGRect(it.data->x, it.data->y, it.data->width, it.data->height);
                m.primary = it.data->primary;
                m.id = it.data->nOutput > 0 ? *xcb_randr_monitor_info_outputs(it.data) : it.data->name;
                found.push_back(m);
            }
            std::free(reply);
        }
    }
    if (found.empty()) {
        // No RandR monitors: the screen is one display.
        x11::Monitor whole;
        whole.id = 1;
        whole.name = "screen";
        whole.frame = CGRect(0, 0, x_->screen()->width_in_pixels, x_->screen()->height_in_pixels);
        whole.primary = true;
        found.push_back(whole);
    }
    found = x11::sortMonitors(std::move(found));
    bool changed;
    {
        std::lock_guard lock(mutex_);
        changed = found.size() != monitors_.size();
        for (size_t i = 0; !changed && i < found.size(); ++i)
            changed = found[i].id != monitors_[i].id || found[i].frame != monitors_[i].frame;
        monitors_ = std::move(found);
        // The work area of the primary display, for other programs that place their windows.
        auto shown = x11::visibleFrame(monitors_.front(), [&] {
            std::vector<x11::Strut> s;
            for (auto& [w, strut] : struts_) s.push_back(strut);
            return s;
        }(), {double(x_->screen()->width_in_pixels), double(x_->screen()->height_in_pixels)});
        x_->setWords(x_->root(), x_->atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL,
                     {uint32_t(shown.minX()), uint32_t(shown.minY()), uint32_t(shown.width()), uint32_t(shown.height())});
    }
    x_->flush();
    if (notify) NotificationCenter::defaultCenter().post(NSApplicationDidChangeScreenParametersNotification);
    (void)changed;
}

void X11Desk::scheduleDisplayRefresh() {
    if (displayRefreshPosted_) return;
    displayRefreshPosted_ = true;
    std::weak_ptr<X11Desk> weak = weak_from_this();
    main_.post([weak] {
        auto d = weak.lock();
        if (!d) return;
        d->displayRefreshPosted_ = false;
        d->refreshDisplays(true);
    });
}

CGRect X11Desk::monitorFrameLocked(CGRect frame) const {
    CGPoint centre{frame.midX(), frame.midY()};
    for (auto& m : monitors_)
        if (m.frame.contains(centre)) return m.frame;
    return monitors_.empty() ? frame : monitors_.front().frame;
}

std::vector<DeskDisplay> X11Desk::displays() const {
    std::vector<DeskDisplay> out;
    for (auto& d : displaysWithVisibleFrames()) out.push_back(d.display);
    return out;
}

std::vector<WindowSystemDisplay> X11Desk::displaysWithVisibleFrames() const {
    std::lock_guard lock(mutex_);
    std::vector<x11::Strut> struts;
    for (auto& [w, s] : struts_) struts.push_back(s);
    CGSize screen{double(x_->screen()->width_in_pixels), double(x_->screen()->height_in_pixels)};
    std::vector<WindowSystemDisplay> out;
    for (auto& m : monitors_) {
        DeskDisplay d;
        d.id = m.id;
        d.frame = pixels_.points(m.frame);
        d.name = m.name;
        d.builtin = builtinName(m.name);
        d.scale = pixels_.scale;
        out.push_back({d, pixels_.points(x11::visibleFrame(m, struts, screen))});
    }
    return out;
}

Result<void, std::string> X11Desk::setDesktopPicture(uint32_t, const std::string&) {
    return unexpected(std::string("desktop pictures are not set on the X11 desk"));
}

DockPreferences X11Desk::dockPreferences() const {
    // There is no Dock on X: one hidden away, so nothing is set aside for it.
    DockPreferences dock;
    dock.autohide = true;
    return dock;
}

}  // namespace vorn
