/*
 * Checks the window list query: which windows each option selects, their front-to-back order, and
 * the keys an entry carries. Windows are opened on the simulated desk, some as the program's own,
 * and the results are compared by window number. The list is a snapshot, so a test asks again
 * after changing the desk.
 */
#include <gtest/gtest.h>

#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/WindowList.h"

namespace vorn {
namespace {

// The list must hold a value and each entry must be a dictionary with an integer window number;
// nothing is checked here. The order of the list is kept, because the callers compare it.
std::vector<int64_t> numbers(const std::optional<CFArray>& list) {
    std::vector<int64_t> out;
    for (auto& e : *list) out.push_back(*e.dictionary()->at(kCGWindowNumber).integer());
    return out;
}

class WindowListing : public test::DeskFixture {};

TEST_F(WindowListing, OptionsFilterAndOrderFrontToBack) {
    pid_t dock = launchApp("Dock", "com.apple.dock");
    DeskWindow wallpaper;
    wallpaper.pid = dock;
    wallpaper.bounds = CGRect(0, 0, 1440, 900);
    // The layer outranks the order within a layer: this window stays last even behind the one sent
    // to the back below.
    wallpaper.layer = CGWindowLevelForKey(CGWindowLevelKey::Desktop);
    wallpaper.desktop = true;
    int64_t wall = *desk->openWindow(wallpaper);
    pid_t app = launchApp("Notes");
    int64_t a = openWindow(app, CGRect(10, 30, 300, 200), "a");
    int64_t b = openWindow(app, CGRect(20, 40, 300, 200), "b");
    int64_t hidden = openWindow(app, CGRect(30, 50, 300, 200), "min");
    desk->setMinimized(uint32_t(hidden), true);
    DeskWindow menu;
    menu.pid = app;
    menu.bounds = CGRect(10, 25, 200, 300);
    // Above the ordinary windows on layer 0, so it leads every list it belongs to.
    menu.layer = 101;
    int64_t popup = *desk->openWindow(menu);
    DeskWindow own;
    own.bounds = CGRect(0, 0, 1440, 900);
    own.layer = 0;
    int64_t mine = desk->registerOwnWindow(own);
    desk->orderOwnWindow(uint32_t(mine), WindowOrder::back);

    // The minimized window keeps its place in the stacking order here and drops out of the
    // on-screen list that follows.
    EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID)),
              (std::vector<int64_t>{popup, hidden, b, a, mine, wall}));
    EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID)),
              (std::vector<int64_t>{popup, b, a, mine, wall}));
    EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements,
                                                 kCGNullWindowID)),
              (std::vector<int64_t>{popup, b, a, mine}));
    // Naming a window returns it even when it is off screen.
    EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, uint32_t(hidden))),
              (std::vector<int64_t>{hidden}));
    // The reference window itself is not included, and neither is the minimized one, although it
    // stands in front of it in the full list.
    EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenAboveWindow, uint32_t(a))),
              (std::vector<int64_t>{popup, b}));
    // Adding the including option puts the reference window at the head of those below it.
    EXPECT_EQ(numbers(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenBelowWindow | kCGWindowListOptionIncludingWindow,
                                                 uint32_t(a))),
              (std::vector<int64_t>{a, mine, wall}));
}

TEST_F(WindowListing, EntriesCarryTheDocumentedKeys) {
    pid_t app = launchApp("Safari");
    uint32_t n = openWindow(app, CGRect(10, 30, 300, 200), "Start");
    DeskWindow own;
    own.bounds = CGRect(0, 25, 150, 875);
    own.title = "";
    uint32_t mine = desk->registerOwnWindow(own);
    EXPECT_NE(mine, n);
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
    ASSERT_TRUE(list);
    // The window registered last is in front, so it is entry 0 and the app's window entry 1. Both
    // references point into this list and are finished with before it is reassigned.
    auto& ownEntry = *(*list)[0].dictionary();
    EXPECT_EQ(ownEntry.at(kCGWindowOwnerPID).integer(), desk->selfPid());
    EXPECT_EQ(*ownEntry.at(kCGWindowOwnerName).string(), "Vorn");
    // An empty title leaves the key out instead of storing an empty string.
    EXPECT_FALSE(ownEntry.count(kCGWindowName));
    auto& e = *(*list)[1].dictionary();
    EXPECT_EQ(e.at(kCGWindowNumber).integer(), int64_t(n));
    EXPECT_EQ(e.at(kCGWindowLayer).integer(), 0);
    EXPECT_EQ(CGRectMakeWithDictionaryRepresentation(e.at(kCGWindowBounds)), CGRect(10, 30, 300, 200));
    EXPECT_EQ(e.at(kCGWindowAlpha).number(), 1.0);
    EXPECT_EQ(*e.at(kCGWindowOwnerName).string(), "Safari");
    EXPECT_EQ(*e.at(kCGWindowName).string(), "Start");
    EXPECT_TRUE(CFBooleanGetValue(e.at(kCGWindowIsOnscreen)));

    desk->hide(app);
    list = CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, n);
    // Off screen is shown by the key being absent, not by a false value, so readers have to test
    // for presence first.
    EXPECT_FALSE((*list)[0].dictionary()->count(kCGWindowIsOnscreen));
    desk->setWindowListAvailable(false);
    // An unavailable list is no value at all, which differs from an empty list.
    EXPECT_FALSE(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID));
}

TEST_F(WindowListing, DelayedWindowIsListedOffScreenUntilItAppears) {
    pid_t app = launchApp("Late");
    DeskWindow w;
    w.pid = app;
    w.bounds = CGRect(10, 30, 300, 200);
    w.appearAfter = 0.5;
    uint32_t n = *desk->openWindow(w);
    // Queries afresh on each call and returns a copy of the dictionary, since the list it comes
    // from is a temporary.
    auto entry = [&] { return *(*CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, n))[0].dictionary(); };
    EXPECT_FALSE(entry().count(kCGWindowIsOnscreen));
    loop.drain();
    // Advancing by exactly the delay is enough for the window to appear.
    loop.advance(0.5);
    EXPECT_TRUE(entry().count(kCGWindowIsOnscreen));
}

}  // namespace
}  // namespace vorn
