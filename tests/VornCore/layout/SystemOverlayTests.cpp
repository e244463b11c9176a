// Press routing over system overlays, system dialog windows and the screenshot capture window.
#include "VornCore/layout/CaptureWindow.h"
#include "VornCore/layout/OverlayClick.h"
#include "VornCore/layout/SystemOverlay.h"

#include <gtest/gtest.h>

using namespace vorn;

// The areas overlap on purpose, so each point shows which list is asked first. Tiles come before
// chrome, the pass strip before chrome while the dock is shown, and foreign windows before visible
// ones. A point in no area passes through.
TEST(OverlayClick, RouteOrder) {
    // Ends at x = 100, where the chrome begins. The point (100, 10) lies on both, so it checks
    // that edges count as inside and that the tile wins.
    const std::vector<Rect> tiles{{0, 0, 100, 100}};
    const std::vector<Rect> chrome{{100, 0, 20, 100}};
    const std::vector<Rect> visible{{200, 0, 100, 100}};
    const std::vector<Rect> foreign{{250, 0, 50, 50}};
    // The lower half of the chrome, so at (110, 60) only the dock flag changes the answer.
    const std::vector<Rect> pass{{100, 50, 20, 50}};
    struct Case {
        const char* name;
        Point p;
        bool dockRevealed;
        OverlayClick expected;
    };
    const Case cases[] = {
        {"shared edge of tile and chrome", {100, 10}, false, OverlayClick::passThrough},
        {"chrome", {110, 10}, false, OverlayClick::consume},
        {"pass strip, dock shown", {110, 60}, true, OverlayClick::passThrough},
        {"pass strip, dock hidden: chrome decides", {110, 60}, false, OverlayClick::consume},
        {"visible and foreign", {260, 10}, false, OverlayClick::passThrough},
        {"visible only", {210, 60}, false, OverlayClick::consume},
        {"nothing", {500, 500}, false, OverlayClick::passThrough},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverlayClick::route(c.p, tiles, chrome, visible, foreign, pass, c.dockRevealed), c.expected)
            << c.name;
    }
    // With no areas at all the press passes through, even while the dock is shown.
    EXPECT_EQ(OverlayClick::route({5, 5}, {}, {}, {}, {}, {}, true), OverlayClick::passThrough);
}

TEST(OverlayClick, Backdrops) {
    EXPECT_TRUE(OverlayClick::isBackdrop("Dock"));
    EXPECT_TRUE(OverlayClick::isBackdrop("Notification Center"));
    // Owner names are compared exactly, including case.
    EXPECT_FALSE(OverlayClick::isBackdrop("dock"));
    EXPECT_TRUE(OverlayClick::isBackdropIsland("AXButton"));
    EXPECT_FALSE(OverlayClick::isBackdropIsland("AXWindow"));
    // A missing role is never an island, with or without a frame.
    EXPECT_FALSE(OverlayClick::isBackdropIsland(std::nullopt));
    // This form also needs the point inside the frame. The far corner (10, 10) counts as inside,
    // while x = 11 is out.
    EXPECT_TRUE(OverlayClick::isBackdropIsland("AXButton", {0, 0, 10, 10}, {10, 10}));
    // A frame without height holds nothing, even though (5, 0) lies on its line.
    EXPECT_FALSE(OverlayClick::isBackdropIsland("AXButton", {0, 0, 10, 0}, {5, 0}));
    EXPECT_FALSE(OverlayClick::isBackdropIsland("AXButton", {0, 0, 10, 10}, {11, 5}));
    // The point is well inside here, so the role alone refuses it.
    EXPECT_FALSE(OverlayClick::isBackdropIsland("AXMenuItem", {0, 0, 10, 10}, {5, 5}));
    EXPECT_FALSE(OverlayClick::isBackdropIsland(std::nullopt, {0, 0, 10, 10}, {5, 5}));
}

TEST(SystemOverlay, Matches) {
    struct Case {
        std::optional<std::string_view> title;
        std::optional<std::string_view> bundle;
        bool expected;
    };
    // Either the title or the bundle is enough, and each may be missing. The title test is more
    // than a search for words: "about my Mac" is found after a dash, but "force quit" in the
    // middle of a sentence is not.
    const Case cases[] = {
        {"Installing Xcode", std::nullopt, true},
        {"Install macOS Sequoia", std::nullopt, true},
        {"Force Quit Applications", std::nullopt, true},
        {"About This Mac", std::nullopt, true},
        {"Settings — about my Mac", std::nullopt, true},
        {"why force quit helps", std::nullopt, false},
        // An ordinary terminal running an install tiles like any other window.
        {"npm install — zsh", std::nullopt, false},
        {"~/src — pip install -r requirements.txt", std::nullopt, false},
        {std::nullopt, "com.apple.systempreferences", true},
        {"Welcome to the Foo Installer", "com.apple.installer", true},
        {std::nullopt, std::nullopt, false},
        {"Document", "com.apple.TextEdit", false},
    };
    for (const Case& c : cases) {
        // The title may be missing, so the failure message needs a substitute to print.
        EXPECT_EQ(SystemOverlay::matches(c.title, c.bundle), c.expected) << c.title.value_or("<none>");
    }
}

// The application's name is compared without regard to case. A missing or ordinary name does not
// block by itself, but a title that matches() accepts blocks under any application, as "Force
// Quit" does under Safari.
TEST(SystemOverlay, BlocksMouseFocus) {
    EXPECT_TRUE(SystemOverlay::blocksMouseFocus("SYSTEM settings", "General", std::nullopt));
    EXPECT_TRUE(SystemOverlay::blocksMouseFocus("System Information", "Hardware", std::nullopt));
    EXPECT_FALSE(SystemOverlay::blocksMouseFocus(std::nullopt, "General", std::nullopt));
    EXPECT_FALSE(SystemOverlay::blocksMouseFocus("Safari", "General", std::nullopt));
    EXPECT_TRUE(SystemOverlay::blocksMouseFocus("Safari", "Force Quit", std::nullopt));
}

TEST(CaptureWindow, ChordsArmAndEnd) {
    // The last flag is option. The chord needs both of the other modifiers, no option, and one of
    // the capture keys, which 18 is not.
    EXPECT_TRUE(CaptureWindow::isCaptureChord(21, true, true, false));
    EXPECT_FALSE(CaptureWindow::isCaptureChord(21, true, true, true));
    EXPECT_FALSE(CaptureWindow::isCaptureChord(21, true, false, false));
    EXPECT_FALSE(CaptureWindow::isCaptureChord(18, true, true, false));

    CaptureWindow w;
    // A new value is not live at any of the times used here until a chord arms it. Times are
    // passed in, so no clock is read.
    EXPECT_FALSE(w.isLive(0.5));
    w.keyDown(21, true, true, false, 100);  // command-shift-4
    // The chord arms the window for 120 seconds: 100 + 120.
    EXPECT_EQ(w.liveUntil, 220);
    EXPECT_TRUE(w.endsOnMouseUp);
    w.mouseUp(101);
    // The release leaves 1.5 seconds: 101 + 1.5, well before 220.
    EXPECT_EQ(w.liveUntil, 102.5);
    EXPECT_TRUE(w.isLive(102.4));
    // The end is exclusive: at 102.5 itself the window is over.
    EXPECT_FALSE(w.isLive(102.5));
    w.mouseUp(102);  // a later release cannot lengthen it
    // 102 + 1.5 would be 103.5, so the earlier end is kept.
    EXPECT_EQ(w.liveUntil, 102.5);

    // A new chord replaces the earlier end and also resets whether a release ends the window.
    w.keyDown(23, true, true, false, 100);  // command-shift-5: the toolbar stays
    w.mouseUp(101);
    EXPECT_EQ(w.liveUntil, 220);
    w.keyDown(53, false, false, false, 130);  // escape
    // Escape ends it at once, without the 1.5 seconds that follow a release.
    EXPECT_FALSE(w.isLive(130));

    CaptureWindow optionHeld;
    optionHeld.keyDown(21, true, true, true, 100);
    // Compares the whole value, so no field may change when the chord is refused.
    EXPECT_EQ(optionHeld, CaptureWindow{});

    CaptureWindow other;
    other.keyDown(20, true, true, false, 10);
    other.keyDown(0, false, false, false, 11);  // any other key changes nothing
    // 10 + 120, untouched by the key pressed at 11.
    EXPECT_EQ(other.liveUntil, 130);
    other.mouseUp(200);  // after it lapsed: no change
    EXPECT_EQ(other.liveUntil, 130);
}
