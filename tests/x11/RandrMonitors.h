#pragma once
// RandR 1.5 monitors made on the virtual screen, as a second display plugged in: Xvfb has one fixed
// output, but a client may split it into monitors, which the window manager sees as displays.
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/desk/CGGeometry.h"
#include "x11/XvfbServer.h"

namespace vorn::test {

// Monitors belong to the connection that made them: ours stays open for the test. libxcb's own
// xcb_randr_set_monitor asserts on this request, so it is sent as the bytes it is.
// The one that holds the server's output takes the place of the output's own monitor.
inline bool setMonitor(xcb_connection_t* c, xcb_window_t root, const std::string& name, CGRect frame, bool primary, bool withOutput) {
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return false;
    uint32_t output = 0;
    if (withOutput) {
        auto* res = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr);
        if (res && res->num_outputs > 0) output = xcb_randr_get_screen_resources_current_outputs(res)[0];
        std::free(res);
        if (!output) return false;
    }
    uint8_t bytes[36] = {0};
    size_t length = withOutput ? 36 : 32;
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(bytes + at, &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bytes + at, &v, 4); };
    bytes[0] = randr->major_opcode;
    bytes[1] = XCB_RANDR_SET_MONITOR;
    put16(2, uint16_t(length / 4));
    put32(4, root);
    put32(8, atomOf(c, name));
    bytes[12] = primary;
    bytes[13] = 0;  // not automatic
    put16(14, withOutput ? 1 : 0);
    put16(16, uint16_t(int16_t(frame.minX())));
    put16(18, uint16_t(int16_t(frame.minY())));
    put16(20, uint16_t(frame.width()));
    put16(22, uint16_t(frame.height()));
    put32(24, uint32_t(frame.width() / 4));
    put32(28, uint32_t(frame.height() / 4));
    if (withOutput) put32(32, output);
    struct iovec parts[3];
    parts[2].iov_base = bytes;
    parts[2].iov_len = length;
    xcb_protocol_request_t request{1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    xcb_void_cookie_t cookie{xcb_send_request(c, XCB_REQUEST_CHECKED | XCB_REQUEST_RAW, parts + 2, &request)};
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    std::free(error);
    return !error;
}

// The server's monitors as "<w>x<h>" words, for a failure's message: where a change got lost.
inline std::string monitorSizes(xcb_connection_t* c, xcb_window_t root) {
    std::string sizes;
    if (auto* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr)) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it))
            sizes += std::to_string(it.data->width) + "x" + std::to_string(it.data->height) + " ";
        std::free(reply);
    }
    return sizes;
}

// Monitors made by a connection vanish unannounced when it closes, so they are deleted first: the
// server's error code when it refuses, 0 when the monitor is gone.
inline int deleteMonitor(xcb_connection_t* c, xcb_window_t root, const std::string& name) {
    xcb_generic_error_t* error = xcb_request_check(c, xcb_randr_delete_monitor_checked(c, root, atomOf(c, name)));
    const int code = error ? error->error_code : 0;
    std::free(error);
    return code;
}

}  // namespace vorn::test
