// Displays of the X11 desk: RandR 1.5 monitors, the primary first; visible frames less the docks'
// struts; changes (which come as the root's ConfigureNotify and as RandR notices, often several for
// one change) coalesced to one screen-parameters notice per turn of the main loop.
#include <xcb/randr.h>

#include <cstdlib>

#include "Platform/desk/NSWorkspace.h"
#include "Platform/log/SystemLog.h"
#include "Platform/system/MachineFiles.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

namespace {

bool builtinName(const std::string& name) {
    return name.rfind("eDP", 0) == 0 || name.rfind("LVDS", 0) == 0 || name.rfind("DSI", 0) == 0;
}

// The EDID block of an output, where its driver (or a client) published one.
std::optional<x11::Edid> outputEdid(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t edid) {
    auto* reply = xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, edid, XCB_ATOM_ANY, 0, 256, 0, 0), nullptr);
    if (!reply) return std::nullopt;
    std::optional<x11::Edid> out;
    if (reply->format == 8)
        out = x11::Edid::parse(xcb_randr_get_output_property_data(reply), size_t(xcb_randr_get_output_property_data_length(reply)));
    std::free(reply);
    return out;
}

// The refresh rate of the mode an output's CRTC shows.
std::optional<double> outputRate(xcb_connection_t* c, xcb_randr_output_t output, const xcb_randr_get_screen_resources_current_reply_t* res) {
    auto* info = xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, res->config_timestamp), nullptr);
    if (!info) return std::nullopt;
    const xcb_randr_crtc_t crtc = info->crtc;
    std::free(info);
    if (!crtc) return std::nullopt;
    auto* crtcInfo = xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, crtc, res->config_timestamp), nullptr);
    if (!crtcInfo) return std::nullopt;
    const xcb_randr_mode_t mode = crtcInfo->mode;
    std::free(crtcInfo);
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(res);
    for (int i = 0; i < xcb_randr_get_screen_resources_current_modes_length(res); ++i)
        if (modes[i].id == mode)
            return x11::modeRefreshRate(modes[i].dot_clock, modes[i].htotal, modes[i].vtotal,
                                        modes[i].mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN,
                                        modes[i].mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE);
    return std::nullopt;
}

}  // namespace

void X11Desk::refreshDisplays(bool notify) {
    xcb_connection_t* c = x_->raw();
    std::vector<x11::Monitor> found;
    std::vector<std::pair<size_t, xcb_randr_output_t>> outputs;
    if (randr_) {
        auto* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x_->root(), 1), nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it)) {
                x11::Monitor m;
                m.name = x_->atomName(it.data->name);
                m.frame = CGRect(it.data->x, it.data->y, it.data->width, it.data->height);
                m.primary = it.data->primary;
                m.id = it.data->nOutput > 0 ? *xcb_randr_monitor_info_outputs(it.data) : it.data->name;
                if (it.data->nOutput > 0) outputs.emplace_back(found.size(), *xcb_randr_monitor_info_outputs(it.data));
                found.push_back(m);
            }
            std::free(reply);
        }
        // Who each monitor is and how fast it draws, from its (first) output.
        if (!outputs.empty()) {
            auto* res = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, x_->root()), nullptr);
            const xcb_atom_t edid = x_->atom("EDID");
            for (auto [index, output] : outputs) {
                found[index].edid = outputEdid(c, output, edid);
                if (found[index].edid) found[index].uuid = found[index].edid->uuid();
                if (res) found[index].refreshRate = outputRate(c, output, res);
            }
            std::free(res);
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
    if (notify) {
        windowEvents_.publish({}, true);
        NotificationCenter::defaultCenter().post(NSApplicationDidChangeScreenParametersNotification);
    }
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

CGRect X11Desk::visibleFrameLocked(CGRect frame) const {
    if (monitors_.empty()) return frame;
    CGPoint centre{frame.midX(), frame.midY()};
    const x11::Monitor* on = &monitors_.front();
    for (auto& m : monitors_)
        if (m.frame.contains(centre)) on = &m;
    std::vector<x11::Strut> struts;
    for (auto& [w, s] : struts_) struts.push_back(s);
    return x11::visibleFrame(*on, struts, {double(x_->screen()->width_in_pixels), double(x_->screen()->height_in_pixels)});
}

CGRect X11Desk::boundedLocked(CGRect frame) const {
    const CGRect visible = visibleFrameLocked(CGRect(frame.origin, {std::min(frame.width(), 1.0), std::min(frame.height(), 1.0)}));
    if (visible.isEmpty()) return frame;
    return CGRect(frame.origin, {std::min(frame.width(), visible.width()), std::min(frame.height(), visible.height())});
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
        // The monitor's own numbers make its identity, wherever it is plugged in; its product name
        // is the name people know it by, as a system's display settings show it.
        if (m.edid) {
            d.vendor = m.edid->makerCode;
            d.model = m.edid->product;
            d.serial = m.edid->serial;
            d.uuid = m.uuid;
            if (!m.edid->name.empty()) d.name = m.edid->name;
        }
        if (m.refreshRate) d.refreshRate = *m.refreshRate;
        d.scale = pixels_.scale;
        d.asleep = displaySleep_.asleep();
        d.desktopPicture = picture_.of(m.id);
        out.push_back({d, pixels_.points(x11::visibleFrame(m, struts, screen))});
    }
    return out;
}

int X11Desk::thermalState() const {
    // The thermal zones against their trip points; read again at most every few seconds, since the
    // bar asks with each of its readouts.
    static constexpr double kReadEvery = 5;
    std::lock_guard lock(thermalMutex_);
    const double now = main_.now();
    if (!thermalReadAt_ || now - *thermalReadAt_ >= kReadEvery) {
        thermal_ = MachineFiles().thermalState();
        thermalReadAt_ = now;
    }
    return thermal_;
}

DockPreferences X11Desk::dockPreferences() const {
    // There is no Dock on X: one hidden away, so nothing is set aside for it.
    DockPreferences dock;
    dock.autohide = true;
    return dock;
}

Result<void, std::string> X11Desk::setDesktopPicture(uint32_t id, const std::string& path) {
    std::map<uint32_t, CGRect> frames;
    {
        std::lock_guard lock(mutex_);
        for (auto& m : monitors_) frames[m.id] = m.frame;
    }
    return picture_.set(id, path, frames);
}

void X11Desk::followResources() {
    const double scale = settings_.resourceScale();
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

}  // namespace vorn
