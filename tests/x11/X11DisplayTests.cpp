// Displays of the X11 desk from RandR monitors: a second monitor made on the virtual screen (as a
// second display plugged in) appears and goes, the primary stays first, and a dock's strut narrows
// only the display it sits on.
#include "x11/RandrMonitors.h"
#include "x11/X11DeskFixture.h"
#include "support/TestPaths.h"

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

}  // namespace
}  // namespace vorn::test
