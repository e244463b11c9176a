/*
 * Builds simulated desks from descriptions in a file, in a string and from the built-in default,
 * then reads the result back through the desk and through the system-style calls an application
 * would use. A load gives either counts of what was made or an error naming the place at fault.
 * The tests start from a desk with no displays, so whatever is found afterwards came from the
 * description, and a refused one must leave the desk empty.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/CarbonHotKeys.h"
#include "Platform/simdesk/DeskFile.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/WindowList.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

class DeskFiles : public test::DeskFixture {
protected:
    // Without this false the fixture would bring a display of its own, and the check for an empty
    // desk after the refusals would fail.
    DeskFiles() : DeskFixture(false) {}
};

TEST_F(DeskFiles, FixtureDescribesEveryKindOfThing) {
    auto loaded = DeskFile::loadFile(*desk, std::string(VORN_FIXTURES_DIR) + "/desk/two-displays.json");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->displays, 2u);
    EXPECT_EQ(loaded->applications, 4u);
    EXPECT_EQ(loaded->windows, 4u);
    EXPECT_FALSE(desk->trusted());
    EXPECT_FALSE(desk->privateWindowCall());
    EXPECT_EQ(desk->dockPreferences().orientation, "left");
    auto displays = desk->displays();
    ASSERT_EQ(displays.size(), 2u);
    // This is the largest 32-bit unsigned value; read through a signed 32-bit number it would not
    // survive.
    EXPECT_EQ(displays[1].serial, 4294967295u);
    // The Dock is on the left, so 4 points go there and 24 go at the top. The right edge, 4 + 1724
    // = 1728, is where the second display begins.
    EXPECT_EQ(desk->visibleFrame(displays[0]), CGRect(4, 24, 1724, 1093));

    auto xcode = *desk->pidForName("Xcode");
    EXPECT_EQ(desk->frontmost(), xcode);
    EXPECT_DOUBLE_EQ(desk->application(xcode)->latency, 0.05);
    auto windows = desk->windows();
    // Works on the snapshot taken above and returns a copy. A title that is not found gives a
    // default DeskWindow rather than a failure of its own, so a misspelt title shows up only in
    // the expectation that uses it.
    auto byTitle = [&](const std::string& t) {
        for (auto& w : windows)
            if (w.title == t) return w;
        return DeskWindow{};
    };
    EXPECT_TRUE(byTitle("Organizer").minimized);
    EXPECT_TRUE(byTitle("Vorn — Desk.cpp").fullScreen);
    // A full-screen window spans its whole display, here the second one, whose top lies 200 points
    // above the primary's.
    EXPECT_EQ(byTitle("Vorn — Desk.cpp").bounds, CGRect(1728, -200, 2560, 1440));
    EXPECT_EQ(byTitle("Organizer").minSize, (CGSize{800, 600}));
    EXPECT_TRUE(byTitle("Calculator").fixedSize);
    // The buttons are a set of bits, and the zoom button is not among them.
    EXPECT_EQ(byTitle("Calculator").buttons, unsigned(CloseButton | MinimizeButton));
    EXPECT_FALSE(byTitle("cmux").shown);
    EXPECT_EQ(byTitle("cmux").children[0].children[0].children[0].description, "agent 1");
    EXPECT_TRUE(desk->application(*desk->pidForName("1Password"))->hung);

    EventHotKeyRef ref;
    // These are Carbon values: key 49 is Space and modifier 256 is Command, while 6400 is 4096 +
    // 2048 + 256, Control, Option and Command with key 17, T. The first chord is taken already;
    // the second is refused with a status of its own.
    EXPECT_EQ(RegisterEventHotKey(49, 256, {1, 1}, GetApplicationEventTarget(), 0, &ref), eventHotKeyExistsErr);
    EXPECT_EQ(RegisterEventHotKey(17, 6400, {1, 2}, GetApplicationEventTarget(), 0, &ref), -9879);
    // The pointer is read only after pending input has been routed; before that it might not be in
    // its place yet.
    desk->waitEventsRouted();
    EXPECT_EQ(desk->mouseLocation(), (CGPoint{2000, 300}));
}

TEST_F(DeskFiles, DefaultDeskIsOrdinary) {
    auto loaded = DeskFile::load(*desk, DeskFile::defaultDescription());
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->displays, 1u);
    // A lower bound, so windows can be added to the default desk without touching this test. The
    // counts further down start from loaded->windows for the same effect.
    EXPECT_GE(loaded->windows, 4u);
    EXPECT_TRUE(desk->trusted());
    EXPECT_NE(lookupPrivateAXFunction(kAXUIElementGetWindowSymbol), nullptr);
    EXPECT_TRUE(desk->pidForName("com.apple.dock"));
    // Besides the ordinary windows the list holds the system's: the desktop picture (a desktop
    // element), the menu bar, the Dock strip and Notification Center's window (while a banner shows),
    // at their levels.
    desk->postBanner({"b1", "Mail", "t", "b", false, false});
    auto onScreen = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, 0);
    // The three extra windows are the menu bar, the Dock strip and Notification Center's, which is
    // there because of the banner posted above. The second list adds the desktop picture and so
    // has four. Both sums need every window of the default desk to be on screen.
    EXPECT_EQ(onScreen->size(), loaded->windows + 3);
    auto all = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, 0);
    EXPECT_EQ(all->size(), loaded->windows + 4);
    std::vector<int64_t> layers;
    // The list runs from front to back, so the menu bar's level has to come first and the
    // desktop's last.
    for (auto& e : *all) layers.push_back(*e.dictionary()->at(kCGWindowLayer).integer());
    EXPECT_EQ(layers.front(), CGWindowLevelForKey(CGWindowLevelKey::MainMenu));
    EXPECT_EQ(layers.back(), CGWindowLevelForKey(CGWindowLevelKey::Desktop));
    EXPECT_NE(std::find(layers.begin(), layers.end(), CGWindowLevelForKey(CGWindowLevelKey::Dock)), layers.end());
}

TEST_F(DeskFiles, DisplaysRefreshAtTheirRateOrSixtyHertz) {
    // Only the second display names a rate; the first falls back to 60.
    auto loaded = DeskFile::load(*desk, R"({"displays": [{"frame": [0, 0, 900, 600]}, {"frame": [900, 0, 900, 600], "refreshRate": 120}]})");
    ASSERT_TRUE(loaded) << loaded.error();
    auto screens = NSScreen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].refreshRate, 60);
    EXPECT_EQ(screens[1].refreshRate, 120);
}

TEST_F(DeskFiles, BadDescriptionsAreRefusedWithThePlaceAtFault) {
    // After the cases about the displays themselves, each description is a minimal good desk, one
    // 9 × 9 display, with a single fault in it. That keeps the expected message unambiguous: it
    // gives the path to the fault and what was wanted there. The layer of 1e30 is a number, yet it
    // fits no integer type, so it has to be refused before any conversion.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"not json", "desk file: not valid JSON"},
        {"[1]", "desk file: must be a JSON object"},
        {R"({"displays": []})", "desk file: displays must list at least one display"},
        {R"({"displays": [{"frame": [0, 0, 10]}]})", "desk file: displays[0].frame must be a list of 4 numbers"},
        {R"({"displays": [{"frame": [0, 0, 0, 10]}]})", "desk file: displays[0].frame must have a positive size"},
        {R"({"trusted": "yes", "displays": [{"frame": [0, 0, 9, 9]}]})", "desk file: trusted must be true or false"},
        {R"({"displays": [{"frame": [0, 0, 9, 9]}], "applications": [{"name": "A", "policy": "odd"}]})",
         "desk file: applications[0].policy must be regular, accessory or prohibited"},
        {R"({"displays": [{"frame": [0, 0, 9, 9]}], "applications": [{"name": "A", "windows": [{"title": "t"}]}]})",
         "desk file: applications[0].windows[0].frame is missing"},
        {R"({"displays": [{"frame": [0, 0, 9, 9]}], "applications": [{"name": "A", "windows": [{"frame": [0,0,1,1], "buttons": ["help"]}]}]})",
         "desk file: applications[0].windows[0].buttons names close, minimize, zoom or fullScreen"},
        {R"({"displays": [{"frame": [0, 0, 9, 9]}], "frontmost": "Nobody"})", "desk file: frontmost names no application of the desk"},
        {R"({"displays": [{"frame": [0, 0, 9, 9]}], "applications": [{}]})", "desk file: applications[0] needs a name or a bundle"},
        {R"({"displays": [{"frame": [0, 0, 9, 9], "id": -1}]})", "desk file: displays[0].id must be a whole number in range"},
        {R"({"displays": [{"frame": [0, 0, 9, 9]}], "applications": [{"name": "A", "windows": [{"frame": [0,0,1,1], "layer": 1e30}]}]})",
         "desk file: applications[0].windows[0].layer must be a whole number in range"},
        {R"({"displays": [{"frame": [0, 0, 9, 9], "refreshRate": 0}]})", "desk file: displays[0].refreshRate must be between 1 and 1000"},
        {R"({"displays": [{"frame": [0, 0, 9, 9], "refreshRate": "fast"}]})", "desk file: displays[0].refreshRate must be a number"},
        {R"({"displays": [{"frame": [0, 0, 9, 9]}], "applications": [{"name": "A", "color": "blue"}]})",
         "desk file: applications[0].color must be a colour like #3478f6"},
    };
    for (auto& c : cases) {
        auto loaded = DeskFile::load(*desk, c.json);
        ASSERT_FALSE(loaded) << c.json;
        EXPECT_EQ(loaded.error(), c.error);
    }
    // Many of the refused descriptions held a good display ahead of the fault, so a loader that
    // applied things as it read them would leave displays here.
    EXPECT_TRUE(desk->displays().empty()) << "nothing of a refused description is applied";
    // A file that cannot be read comes back as a failed result like any other refusal.
    EXPECT_FALSE(DeskFile::loadFile(*desk, "/nonexistent/desk.json"));
}

}  // namespace
}  // namespace vorn
