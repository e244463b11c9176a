// Displays of the X11 desk from RandR monitors: a second monitor made on the virtual screen (as a
// second display plugged in) appears and goes, the primary stays first, and a dock's strut narrows
// only the display it sits on.
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <cstring>

#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

using X11Displays = X11DeskTest;

xcb_atom_t atomNamed(xcb_connection_t* c, const std::string& name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// Monitors belong to the connection that made them: ours stays open for the test. libxcb's own
// xcb_randr_set_monitor asserts on this request, so it is sent as the bytes it is.
// The one that holds the server's output takes the place of the output's own monitor.
bool setMonitor(xcb_connection_t* c, xcb_window_t root, const std::string& name, CGRect frame, bool primary, bool withOutput) {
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
    put32(8, atomNamed(c, name));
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

TEST_F(X11Displays, ASecondMonitorComesAndGoesWithThePrimaryFirst) {
    ASSERT_TRUE(startDesk());
    ASSERT_EQ(desk_->displays().size(), 1u);
    EXPECT_EQ(desk_->displays()[0].frame, CGRect(0, 0, 1600, 900));

    ASSERT_TRUE(setMonitor(own_, root_, "VORN-2", CGRect(1066, 0, 534, 900), false, false));
    ASSERT_TRUE(setMonitor(own_, root_, "VORN-1", CGRect(0, 0, 1066, 900), true, true));
    ASSERT_TRUE(within(10, [&] {
        auto d = desk_->displays();
        return d.size() == 2 && d[0].frame == CGRect(0, 0, 1066, 900) && d[1].frame == CGRect(1066, 0, 534, 900);
    })) << desk_->displays().size();
    auto names = desk_->displays();
    EXPECT_EQ(names[0].name, "VORN-1");
    EXPECT_EQ(names[1].name, "VORN-2");

    // A bar along the top of the first monitor narrows that one only; it is no managed window.
    run({std::string(VORN_BIN_DIR) + "/x11_test_client", "--type", "DOCK", "--pos", "0,0", "--size", "1066x28",
         "--strut-top", "28,0,1065"});
    auto visible = [&](const std::string& name) {
        for (auto& d : desk_->displaysWithVisibleFrames())
            if (d.display.name == name) return d.visible;
        return CGRect::null();
    };
    EXPECT_TRUE(within(10, [&] { return visible("VORN-1") == CGRect(0, 28, 1066, 872); }));
    EXPECT_EQ(visible("VORN-2"), CGRect(1066, 0, 534, 900));
    EXPECT_TRUE(desk_->clients().empty());

    xcb_randr_delete_monitor(own_, root_, atomNamed(own_, "VORN-2"));
    xcb_randr_delete_monitor(own_, root_, atomNamed(own_, "VORN-1"));
    xcb_flush(own_);
    EXPECT_TRUE(within(10, [&] { return desk_->displays().size() == 1; }));
    EXPECT_EQ(desk_->displays()[0].frame, CGRect(0, 0, 1600, 900));
}

}  // namespace
}  // namespace vorn::test
