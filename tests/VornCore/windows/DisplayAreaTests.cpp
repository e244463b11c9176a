/*
 * Checks how a display's visible frame becomes the area for tiles, which layout that area starts
 * with, and where the Dock's strip lies. The first two are a chain: the look and the configured
 * rail and bar give insets, the insets shrink the visible frame, and the shape of what is left
 * picks dwindle or master-centre. The Dock cases stand apart from it and compare the full bounds
 * with the visible frame and the Dock's preferences. The desk origin of the shared screen is not
 * zero, so a result that forgot the origin would fail.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "VornCore/windows/DisplayArea.h"

namespace vorn {
namespace {

using DeskFit::DockSide;

// A 1512 × 982 laptop screen at desk origin (1920, 0) with a 25-point menu bar and a bottom Dock.
const Rect kBounds{1920, 0, 1512, 982};
// The menu bar takes 25 points at the top and 982 - 25 - 890 = 67 are left free at the bottom.
const Rect kVisible{1920, 25, 1512, 890};

// Insets come off the left, top and bottom, never the right, so x and y move by the rail and the
// bar while the width loses the rail and the height loses bar plus bottom. Plain has no insets and
// cassette has its own 52, 30 and 4, so both ignore the configured 160 and 40. The st and dash
// looks read those two and add a fixed 12 at the bottom.
TEST(DisplayArea, TilingAreaPerLook) {
    struct Case {
        ThemeLook look;
        Rect want;
    };
    const std::vector<Case> cases{
        {ThemeLook::plain, kVisible},
        {ThemeLook::cassette, Rect{1920 + 52, 25 + 30, 1512 - 52, 890 - 30 - 4}},
        {ThemeLook::st, Rect{1920 + 160, 25 + 40, 1512 - 160, 890 - 40 - 12}},
        {ThemeLook::dash, Rect{1920 + 160, 25 + 40, 1512 - 160, 890 - 40 - 12}},
    };
    for (const Case& c : cases) {
        // A configured rail and bar that differ from the defaults show which look reads them.
        auto insets = DisplayArea::chromeInsets(c.look, 160, 40);
        EXPECT_EQ(DisplayArea::tilingArea(kVisible, insets), c.want) << rawValue(c.look);
    }
    EXPECT_EQ(DisplayArea::chromeInsets(ThemeLook::st, 150, 36), (DisplayArea::ChromeInsets{150, 36, 12}));
}

// Both sides would go negative here: 100 - 150 = -50 wide and 40 - 36 - 12 = -8 high. Each is held
// at zero while the origin still moves by the full insets, so the empty area starts at (150, 36),
// outside the screen. The shape test must then cope with a height of zero.
TEST(DisplayArea, ChromeLargerThanTheScreenLeavesAnEmptyArea) {
    const Rect tiny{0, 0, 100, 40};
    Rect area = DisplayArea::tilingArea(tiny, DisplayArea::chromeInsets(ThemeLook::st, 150, 36));
    EXPECT_EQ(area, (Rect{150, 36, 0, 0}));
    EXPECT_FALSE(DisplayArea::isUltraWide(area));
}

// The ratio of width to height must be strictly above 2.2 for master-centre; equality stays
// dwindle. An area without height has no ratio and counts as dwindle too.
TEST(DisplayArea, UltraWideBoundary) {
    struct Case {
        Rect area;
        LayoutKind want;
    };
    const std::vector<Case> cases{
        {Rect{0, 0, 2200, 1000}, LayoutKind::dwindle},        // exactly 2.2
        {Rect{0, 0, 2200.5, 1000}, LayoutKind::masterCenter},  // just over
        {Rect{0, 0, 2199.5, 1000}, LayoutKind::dwindle},
        {Rect{0, 0, 5120, 1440}, LayoutKind::masterCenter},    // 32:9
        {Rect{0, 0, 3440, 1440}, LayoutKind::masterCenter},    // 21:9 is 2.39
        {Rect{0, 0, 1584, 720}, LayoutKind::dwindle},          // 2.2 from another pair of sides
        {Rect{0, 0, 2560, 1440}, LayoutKind::dwindle},         // 16:9
        {Rect{0, 0, 1000, 0}, LayoutKind::dwindle},            // no height
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayArea::initialLayoutKind(c.area), c.want) << c.area.w << " x " << c.area.h;
    }
}

TEST(DisplayArea, UltraWideIsJudgedOnTheTilingArea) {
    // A visible frame of exactly 2.2 stays dwindle in plain chrome, but the cassette chrome takes more
    // height than width from it (2148 / 966 = 2.22), so the same screen starts in master-centre.
    const Rect visible{0, 25, 2200, 1000};
    // Runs the whole chain from look to layout. The 150 and 36 matter to st but not to cassette,
    // whose insets are fixed.
    auto kindIn = [&](ThemeLook look) {
        return DisplayArea::initialLayoutKind(
            DisplayArea::tilingArea(visible, DisplayArea::chromeInsets(look, 150, 36)));
    };
    // What counts is the share each side loses. Cassette takes 34 of 1000 points of height (3.4 %)
    // and 52 of 2200 of width (2.4 %), which raises the ratio; st takes 4.8 % and 6.8 %, which
    // lowers it.
    EXPECT_EQ(kindIn(ThemeLook::plain), LayoutKind::dwindle);
    EXPECT_EQ(kindIn(ThemeLook::cassette), LayoutKind::masterCenter);
    EXPECT_EQ(kindIn(ThemeLook::st), LayoutKind::dwindle);  // 2050 / 952 = 2.15
}

// The match is exact and case-sensitive. Text that is not one of the four known words, or no text
// at all, falls back to bottom, so a bad preference still yields a usable side.
TEST(DisplayArea, DockSideFromOrientation) {
    struct Case {
        std::optional<std::string> orientation;
        DockSide want;
    };
    const std::vector<Case> cases{
        {"left", DockSide::left},     {"right", DockSide::right}, {"bottom", DockSide::bottom},
        {"none", DockSide::none},     {std::nullopt, DockSide::bottom}, {"top", DockSide::bottom},
        {"Left", DockSide::bottom},   {"", DockSide::bottom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayArea::dockSide(c.orientation), c.want) << c.orientation.value_or("(missing)");
    }
}

// A shown Dock's strip is as deep as the gap between bounds and visible frame on its side, and it
// runs the full length of that side of the bounds, menu bar included. With auto-hide the gap says
// nothing about the Dock's size, so the depth is the tile size plus 20: 48 + 20 = 68. The side
// "none" gives no strip even where a gap of 70 exists.
TEST(DisplayArea, DockPassPerOrientationAndAutoHide) {
    using Prefs = DisplayArea::DockPrefs;
    // Visible frames leaving room for a 70-point Dock on each side, and a hidden Dock's 4-point margin.
    const Rect belowDock{1920, 25, 1512, 982 - 25 - 70};
    // A Dock at the side leaves the height at 982 - 25 = 957, since the menu bar still takes its
    // part.
    const Rect leftDock{1920 + 70, 25, 1512 - 70, 957};
    const Rect rightDock{1920, 25, 1512 - 70, 957};
    const Rect hiddenBelow{1920, 25, 1512, 982 - 25 - 4};
    struct Case {
        const char* what;
        Rect visible;
        Prefs prefs;
        std::optional<Rect> want;
    };
    const std::vector<Case> cases{
        {"bottom", belowDock, Prefs{"bottom", false, 48}, Rect{1920, 982 - 70, 1512, 70}},
        {"left", leftDock, Prefs{"left", false, 48}, Rect{1920, 0, 70, 982}},
        {"right", rightDock, Prefs{"right", false, 48}, Rect{1920 + 1512 - 70, 0, 70, 982}},
        {"none", belowDock, Prefs{"none", false, 48}, std::nullopt},
        {"unknown text counts as bottom", belowDock, Prefs{"top", false, 48}, Rect{1920, 982 - 70, 1512, 70}},
        {"nothing readable: bottom, shown", belowDock, Prefs{}, Rect{1920, 982 - 70, 1512, 70}},
        {"auto-hide keeps tile + 20", hiddenBelow, Prefs{"bottom", true, 48}, Rect{1920, 982 - 68, 1512, 68}},
        {"auto-hide with missing tile size uses 48", hiddenBelow, Prefs{"bottom", true, std::nullopt},
         Rect{1920, 982 - 68, 1512, 68}},
        {"tile size that is not finite counts as 48", hiddenBelow,
         Prefs{"bottom", true, std::numeric_limits<double>::quiet_NaN()}, Rect{1920, 982 - 68, 1512, 68}},
        {"a 4-point margin without auto-hide is still a strip", hiddenBelow, Prefs{"bottom", false, 48},
         Rect{1920, 982 - 4, 1512, 4}},
        {"a 3-point margin is too thin", Rect{1920, 25, 1512, 982 - 25 - 3}, Prefs{"bottom", false, 48},
         std::nullopt},
        {"no margin at all and not hiding: no strip", kBounds, Prefs{"bottom", false, 48}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayArea::dockPass(kBounds, c.visible, c.prefs), c.want) << c.what;
    }
}

}  // namespace
}  // namespace vorn
