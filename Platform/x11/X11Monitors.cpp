// Reading an X screen's monitors for the X11 desk: RandR 1.5's monitors, and who each one is and how
// fast it draws from its output.
#include "Platform/x11/X11Monitors.h"

#include <xcb/randr.h>

#include <cstdlib>

namespace vorn::x11 {

namespace {

// The EDID block of an output, where its driver (or a client) published one.
std::optional<Edid> outputEdid(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t edid) {
    // The length counts 32-bit units, so 256 fetches up to 1024 bytes: a 128-byte base block and
    // seven extension blocks.
    auto* reply = xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, edid, XCB_ATOM_ANY, 0, 256, 0, 0), nullptr);
    if (!reply) return std::nullopt;
    std::optional<Edid> out;
    // An output without the property still gets a reply, with format 0 and no data, so only 8-bit
    // data goes to the parser. The data lies inside the reply, which is why the free comes after.
    if (reply->format == 8)
        out = Edid::parse(xcb_randr_get_output_property_data(reply), size_t(xcb_randr_get_output_property_data_length(reply)));
    std::free(reply);
    return out;
}

// The refresh rate of the mode an output's CRTC shows.
std::optional<double> outputRate(xcb_connection_t* c, xcb_randr_output_t output, const xcb_randr_get_screen_resources_current_reply_t* res) {
    auto* info = xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, res->config_timestamp), nullptr);
    if (!info) return std::nullopt;
    const xcb_randr_crtc_t crtc = info->crtc;
    std::free(info);
    // An output that is connected but switched off has no CRTC, hence no mode and no rate.
    if (!crtc) return std::nullopt;
    auto* crtcInfo = xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, crtc, res->config_timestamp), nullptr);
    if (!crtcInfo) return std::nullopt;
    const xcb_randr_mode_t mode = crtcInfo->mode;
    std::free(crtcInfo);
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(res);
    for (int i = 0; i < xcb_randr_get_screen_resources_current_modes_length(res); ++i)
        if (modes[i].id == mode)
            return modeRefreshRate(modes[i].dot_clock, modes[i].htotal, modes[i].vtotal,
                                        modes[i].mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN,
                                        modes[i].mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE);
    return std::nullopt;
}

}  // namespace

bool X11Monitors::builtin(const std::string& name) {
    // Only a prefix counts, and case matters: "eDP-1" matches, "DP-1" does not.
    return name.rfind("eDP", 0) == 0 || name.rfind("LVDS", 0) == 0 || name.rfind("DSI", 0) == 0;
}

void X11Monitors::watch() {
    xcb_connection_t* c = x_.raw();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    // Leaving here keeps `randr_` false, so changed() takes no event for its own and read() falls
    // back to the whole screen.
    if (!ext || !ext->present) return;
    auto* version = xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    // The monitor requests came with RandR 1.5: a 1.4 server counts as having none, and so does a
    // failed query.
    randr_ = version && (version->major_version > 1 || version->minor_version >= 5);
    std::free(version);
    // The server assigns event numbers at run time, so changed() has to add RandR's offsets to
    // this base.
    firstEvent_ = ext->first_event;
    if (randr_)
        xcb_randr_select_input(c, x_.root(), XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                                 XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
}

bool X11Monitors::changed(const xcb_generic_event_t* event) const {
    // The top bit marks events sent by another client; without the mask those would not match.
    const uint8_t type = event->response_type & 0x7f;
    // Two types cover all four masks selected in watch(): a screen change has its own number,
    // while CRTC, output and property changes share the one Notify event.
    return randr_ && (type == firstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == firstEvent_ + XCB_RANDR_NOTIFY);
}

std::vector<Monitor> X11Monitors::read() {
    xcb_connection_t* c = x_.raw();
    std::vector<Monitor> found;
    // Pairs a monitor's index in `found` with its first output; an index stays valid while the
    // vector grows, a pointer would not.
    std::vector<std::pair<size_t, xcb_randr_output_t>> outputs;
    if (randr_) {
        // The last argument asks for active monitors only.
        auto* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x_.root(), 1), nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it)) {
                Monitor m;
                m.name = x_.atomName(it.data->name);
                m.frame = CGRect(it.data->x, it.data->y, it.data->width, it.data->height);
                m.primary = it.data->primary;
                // A monitor without outputs has no output id to go by, so the atom of its name
                // stands in.
                m.id = it.data->nOutput > 0 ? *xcb_randr_monitor_info_outputs(it.data) : it.data->name;
                if (it.data->nOutput > 0) outputs.emplace_back(found.size(), *xcb_randr_monitor_info_outputs(it.data));
                found.push_back(m);
            }
            std::free(reply);
        }
        // Who each monitor is and how fast it draws, from its (first) output.
        if (!outputs.empty()) {
            // Fetched once for all outputs, and in the "current" form, which does not make the
            // server probe the hardware again. If it fails, the EDIDs are still read and only the
            // rates stay unset.
            auto* res = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, x_.root()), nullptr);
            const xcb_atom_t edid = x_.atom("EDID");
            for (auto [index, output] : outputs) {
                found[index].edid = outputEdid(c, output, edid);
                if (found[index].edid) found[index].uuid = found[index].edid->uuid();
                if (res) found[index].refreshRate = outputRate(c, output, res);
            }
            std::free(res);
        }
    }
    // Reached without RandR 1.5, but also when the monitors request failed or listed nothing, so
    // the result always has at least one monitor.
    if (found.empty()) {
        // No RandR monitors: the screen is one display.
        Monitor whole;
        whole.id = 1;
        whole.name = "screen";
        whole.frame = CGRect(0, 0, x_.screen()->width_in_pixels, x_.screen()->height_in_pixels);
        whole.primary = true;
        found.push_back(whole);
    }
    return sortMonitors(std::move(found));
}

}  // namespace vorn::x11
