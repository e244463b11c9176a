// The desk's mode word and the flap timing around sleep and wake.
#include <gtest/gtest.h>

#include "VornCore/windows/DeskMode.h"
#include "VornCore/windows/DisplayFlaps.h"

namespace vorn {
namespace {

// Locked beats dormant or asleep, which beat the Dock's state, which beats show desktop. The rows
// leave weaker signals switched on, so a changed order would give another word. A Dock state of
// "normal" counts like none and lets the show-desktop flag decide.
TEST(DormancyMode, MostBindingFirst) {
    std::optional<std::string> none, normal("normal"), mc("mission_control");
    struct Case {
        bool locked, dormant, asleep;
        std::optional<std::string> dock;
        bool showDesktop;
        const char* mode;
    } cases[] = {
        {true, true, true, mc, true, "locked"},     {false, true, false, mc, true, "dormant"},
        {false, false, true, mc, true, "dormant"},  {false, false, false, mc, true, "mission_control"},
        {false, false, false, normal, true, "show_desktop"}, {false, false, false, none, true, "show_desktop"},
        {false, false, false, normal, false, "normal"},      {false, false, false, none, false, "normal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeskMode::compute(c.locked, c.dormant, c.asleep, c.dock, c.showDesktop), c.mode);
    EXPECT_EQ(DeskMode::exposeState("AXExposeShowAllWindows"), "mission_control");
    EXPECT_EQ(DeskMode::exposeState("AXExposeShowFrontWindows"), "app_windows");
    EXPECT_EQ(DeskMode::exposeState("AXExposeShowDesktop"), "show_desktop");
    EXPECT_EQ(DeskMode::exposeState("AXExposeExit"), "normal");
}

TEST(DormancyMode, FlapWindowAndReaperDelay) {
    // A true first argument holds the window open whatever the times say. Otherwise it lasts 10
    // seconds with the end excluded: 9.9 is inside, 10 is not.
    EXPECT_TRUE(DisplayFlaps::inFlapWindow(true, 5000, -1000));
    EXPECT_TRUE(DisplayFlaps::inFlapWindow(false, 1009.9, 1000));
    EXPECT_FALSE(DisplayFlaps::inFlapWindow(false, 1010, 1000));
    EXPECT_DOUBLE_EQ(DisplayFlaps::reapDelay(1003, 1000), 8);     // t + 11
    // 1000 + 11 - 1010.5 leaves half a second, which is raised to 1.
    EXPECT_DOUBLE_EQ(DisplayFlaps::reapDelay(1010.5, 1000), 1);   // at least a second from now
}

}  // namespace
}  // namespace vorn
