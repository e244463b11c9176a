// Displays of the X11 desk from RandR monitors: a second monitor made on the virtual screen (as a
// second display plugged in) appears and goes, the primary stays first, and a dock's strut narrows
// only the display it sits on; a monitor is known by what its EDID says of it.
#include "x11/RandrMonitors.h"
#include "x11/X11DeskFixture.h"
#include "support/TestPaths.h"
#include "VornCore/windows/DisplayIdentity.h"

namespace vorn::test {
namespace {

using X11Displays = X11DeskTest;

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

    deleteMonitor(own_, root_, "VORN-2");
    deleteMonitor(own_, root_, "VORN-1");
    // The two deletions reach the desk one after the other: wait for the last, the whole screen again.
    EXPECT_TRUE(within(10, [&] {
        auto d = desk_->displays();
        return d.size() == 1 && d[0].frame == CGRect(0, 0, 1600, 900);
    })) << desk_->displays().size() << " display(s), the first " << desk_->displays()[0].frame.width() << " wide";
}

// The EDID block a monitor sends, as its driver publishes it on the output: maker "DEL", product
// 0xA0C4, serial 0x4C4C3342 and the name "DELL U2720Q".
std::vector<uint8_t> dellBlock(uint32_t serial) {
    std::vector<uint8_t> b(128, 0);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header, header + 8, b.begin());
    b[8] = 0x10, b[9] = 0xAC, b[10] = 0xC4, b[11] = 0xA0, b[18] = 1, b[19] = 4;
    for (int i = 0; i < 4; ++i) b[12 + i] = uint8_t(serial >> (8 * i));
    b[54] = 0x02, b[55] = 0x3A;
    const std::string name = "DELL U2720Q\n ";
    b[72 + 3] = 0xFC;
    std::copy(name.begin(), name.end(), b.begin() + 72 + 5);
    uint8_t sum = 0;
    for (size_t i = 0; i < 127; ++i) sum = uint8_t(sum + b[i]);
    b[127] = uint8_t(0x100 - sum);
    return b;
}

bool setEdid(xcb_connection_t* c, xcb_window_t root, const std::vector<uint8_t>& block) {
    auto* res = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    if (!res || res->num_outputs == 0) return std::free(res), false;
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(res)[0];
    std::free(res);
    auto cookie = xcb_randr_change_output_property_checked(c, output, atomOf(c, "EDID"), XCB_ATOM_INTEGER, 8,
                                                           XCB_PROP_MODE_REPLACE, uint32_t(block.size()), block.data());
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    std::free(error);
    return !error;
}

TEST_F(X11Displays, AMonitorIsKnownByItsEdidAndAChangedEdidIsSeen) {
    ASSERT_TRUE(setEdid(own_, root_, dellBlock(0x4C4C3342)));
    ASSERT_TRUE(startDesk());
    auto d = desk_->displays();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vendor, 0x10ACu);
    EXPECT_EQ(d[0].model, 0xA0C4u);
    EXPECT_EQ(d[0].serial, 0x4C4C3342u);
    EXPECT_EQ(d[0].name, "DELL U2720Q");
    EXPECT_EQ(d[0].uuid.size(), 36u);
    EXPECT_GE(d[0].refreshRate, 1.0);
    DisplayFacts facts;
    facts.displayNumber = d[0].id;
    facts.vendor = d[0].vendor, facts.model = d[0].model, facts.serial = d[0].serial, facts.uuid = d[0].uuid;
    facts.localizedName = d[0].name;
    EXPECT_EQ(DisplayIdentity::key(facts, 0), "vms:4268:41156:1280062274");

    // Another monitor on the same port (no serial number this time): the desk hears of it and knows
    // it by its UUID, not by the port.
    const std::string before = d[0].uuid;
    ASSERT_TRUE(setEdid(own_, root_, dellBlock(0)));
    EXPECT_TRUE(within(10, [&] {
        auto now = desk_->displays();
        return now.size() == 1 && now[0].serial == 0 && !now[0].uuid.empty() && now[0].uuid != before;
    }));
    // A block that is no EDID is no identity: the port's name again.
    ASSERT_TRUE(setEdid(own_, root_, std::vector<uint8_t>(128, 0x41)));
    EXPECT_TRUE(within(10, [&] {
        auto now = desk_->displays();
        return now.size() == 1 && now[0].uuid.empty() && now[0].vendor == 0 && now[0].name != "DELL U2720Q";
    }));
}

}  // namespace
}  // namespace vorn::test
