// Notification Center on the simulated desk: its window while banners show, its Accessibility tree,
// raw action names, closing by action, the full list, and the driver's commands.
#include <gtest/gtest.h>

#include <future>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/WindowList.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using test::DeskFixture;

// Reads Notification Center from outside, through the window list and the Accessibility tree, so
// the tests see what another application would see.
class NotificationCentreApp : public DeskFixture {
protected:
    // Notification Center's windows in the on-screen window list, as (layer, owner pid).
    std::vector<std::pair<int64_t, int64_t>> centreWindows() {
        std::vector<std::pair<int64_t, int64_t>> out;
        auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
        for (auto& e : *list) {
            auto& d = *e.dictionary();
            // The owner name may be missing from an entry, and `at` would throw, so its presence
            // is tested first.
            if (d.count(kCGWindowOwnerName) && *d.at(kCGWindowOwnerName).string() == "Notification Center")
                out.push_back({*d.at(kCGWindowLayer).integer(), *d.at(kCGWindowOwnerPID).integer()});
        }
        return out;
    }

    // Gives an empty list when the call fails or the value is no array, and skips entries that are
    // no elements. Tree walks can therefore treat a failed read as a leaf.
    static std::vector<AXUIElementRef> children(const AXUIElementRef& e) {
        CFValue v;
        std::vector<AXUIElementRef> out;
        if (AXUIElementCopyAttributeValue(e, "AXChildren", &v) != kAXErrorSuccess || !v.array()) return out;
        for (auto& c : *v.array())
            if (c.element()) out.push_back(*c.element());
        return out;
    }
    // A failed read and a value that is no string both give an empty string, so callers cannot
    // tell a missing attribute from an empty one.
    static std::string text(const AXUIElementRef& e, const char* attribute) {
        CFValue v;
        if (AXUIElementCopyAttributeValue(e, attribute, &v) != kAXErrorSuccess || !v.string()) return "";
        return *v.string();
    }
    // Every element below `e` with a banner subrole, pre-order, not descending into menu bars nor
    // reading children below depth 9.
    static void banners(const AXUIElementRef& e, std::vector<AXUIElementRef>& out, int depth = 0) {
        // The first call has depth 0, so children are read for depths 0 to 9 and a banner may lie
        // at most ten levels below the starting element.
        if (depth > 9) return;
        for (auto& c : children(e)) {
            if (text(c, "AXRole") == "AXMenuBar") continue;
            // Matching the prefix covers alerts, banners and stacks alike. A match is not entered,
            // so the title and body inside it are not searched.
            if (text(c, "AXSubrole").rfind("AXNotificationCenter", 0) == 0) out.push_back(c);
            else banners(c, out, depth + 1);
        }
    }
    // Gives an empty list when Notification Center is not running, so a test sees a failed count
    // and does not read an empty pid.
    std::vector<AXUIElementRef> bannerElements() {
        std::vector<AXUIElementRef> out;
        auto pid = desk->pidForName("Notification Center");
        if (pid) banners(AXUIElementCreateApplication(*pid), out);
        return out;
    }
};

TEST_F(NotificationCentreApp, WindowShowsWhileBannersShow) {
    EXPECT_TRUE(centreWindows().empty());
    // The id is left empty, so the desk supplies one and returns it; closing the banner needs that
    // id.
    std::string id = desk->postBanner({"", "Mail", "Weekly figures", "All attached", false, false});
    EXPECT_FALSE(id.empty());
    auto shown = centreWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GT(shown[0].first, 0);
    EXPECT_EQ(shown[0].second, *desk->pidForName("Notification Center"));
    // It is not one of the application's windows for a window manager.
    CFValue windows;
    // Asking for the windows succeeds and yields an empty array, which is a different answer from
    // a failed call.
    ASSERT_EQ(AXUIElementCopyAttributeValue(AXUIElementCreateApplication(shown[0].second), "AXWindows", &windows),
              kAXErrorSuccess);
    EXPECT_TRUE(windows.array()->empty());
    EXPECT_TRUE(desk->closeBanner(id));
    // The id is used up by the first close, and closing it again reports false.
    EXPECT_FALSE(desk->closeBanner(id));
    EXPECT_TRUE(centreWindows().empty());
    // The full list keeps the window on screen without banners.
    desk->setNotificationListOpen(true);
    EXPECT_EQ(centreWindows().size(), 1u);
    desk->setNotificationListOpen(false);
    EXPECT_TRUE(centreWindows().empty());
}

TEST_F(NotificationCentreApp, BannersInTheAccessibilityTree) {
    desk->postBanner({"m1", "Mail", "Weekly figures", "All attached", false, false});
    desk->postBanner({"s1", "Messages", "Ann", "hi", true, false});
    desk->postBanner({"a1", "Calendar", "Standup", "in 5 minutes", false, true});
    auto found = bannerElements();
    ASSERT_EQ(found.size(), 3u);  // newest first; the decoys in the menu bar and too deep were skipped
    EXPECT_EQ(text(found[0], "AXIdentifier"), "a1");
    EXPECT_EQ(text(found[0], "AXSubrole"), "AXNotificationCenterAlert");
    EXPECT_EQ(text(found[1], "AXSubrole"), "AXNotificationCenterBannerStack");
    // The description joins application, title and body with commas, and a stack adds "stacked" at
    // the end.
    EXPECT_EQ(text(found[1], "AXDescription"), "Messages, Ann, hi, stacked");
    EXPECT_EQ(text(found[2], "AXDescription"), "Mail, Weekly figures, All attached");
    auto parts = children(found[2]);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(text(parts[0], "AXIdentifier"), "title");
    EXPECT_EQ(text(parts[0], "AXValue"), "Weekly figures");
    EXPECT_EQ(text(parts[1], "AXValue"), "All attached");

    std::vector<std::string> actions;
    // The order matters because the actions are performed by index below: 0 presses, 1 closes and
    // 2, on this stack, clears all. A name may hold line breaks and has to be passed back exactly
    // as it was read.
    ASSERT_EQ(AXUIElementCopyActionNames(found[1], &actions), kAXErrorSuccess);
    EXPECT_EQ(actions, (std::vector<std::string>{"AXPress", "Name:Close\nTarget:0x0\nSelector:(null)",
                                                 "Name:Clear All\nTarget:0x0\nSelector:(null)"}));
    // Closing the stack removes it; the other elements keep pointing at their own banners.
    ASSERT_EQ(AXUIElementPerformAction(found[1], actions[2]), kAXErrorSuccess);
    // The element refers to the banner that has gone, so using it fails instead of acting on
    // whichever banner took its place.
    EXPECT_EQ(AXUIElementPerformAction(found[1], actions[2]), kAXErrorInvalidUIElement);
    // The names are read again for this banner, as the list still held the stack's actions.
    ASSERT_EQ(AXUIElementCopyActionNames(found[2], &actions), kAXErrorSuccess);
    ASSERT_EQ(AXUIElementPerformAction(found[2], actions[1]), kAXErrorSuccess);
    ASSERT_EQ(desk->banners().size(), 1u);
    EXPECT_EQ(desk->banners()[0].id, "a1");
    EXPECT_EQ(AXUIElementPerformAction(found[0], "AXPress"), kAXErrorSuccess);  // shows it; nothing closes
    EXPECT_EQ(AXUIElementPerformAction(found[0], "Name:Nope"), kAXErrorActionUnsupported);
    EXPECT_EQ(desk->banners().size(), 1u);
}

TEST_F(NotificationCentreApp, FullListShowsTheWidgetEditorButton) {
    desk->postBanner({"m1", "Mail", "t", "b", false, false});
    auto hasEditor = [&] {
        // A named `std::function` lets the lambda call itself. The walk goes depth first, ends at
        // the first match and, unlike `banners`, has no depth limit and enters menu bars.
        std::function<bool(const AXUIElementRef&)> walk = [&](const AXUIElementRef& e) {
            if (text(e, "AXIdentifier") == "widget-editor-button") return true;
            for (auto& c : children(e))
                if (walk(c)) return true;
            return false;
        };
        return walk(AXUIElementCreateApplication(*desk->pidForName("Notification Center")));
    };
    // A banner alone must not bring the button up; opening the full list does.
    EXPECT_FALSE(hasEditor());
    desk->setNotificationListOpen(true);
    EXPECT_TRUE(hasEditor());
}

TEST_F(NotificationCentreApp, HungCentreRunsIntoTheTimeOut) {
    desk->postBanner({"m1", "Mail", "t", "b", false, false});
    pid_t pid = *desk->pidForName("Notification Center");
    // Makes the application hang, so a message to it stays unanswered until its time-out.
    desk->setBehaviour(pid, 0, true);
    auto app = AXUIElementCreateApplication(pid);
    AXUIElementSetMessagingTimeout(app, 0.15f);
    // The call blocks its thread until the time-out, so it runs on another one and leaves this
    // thread free to move the clock.
    auto answer = std::async(std::launch::async, [&] {
        std::vector<std::string> names;
        return AXUIElementCopyActionNames(app, &names);
    });
    // The clock may move only once the message is waiting. Advanced earlier, the 0.2 seconds could
    // pass before the wait began, and `get()` would then never return.
    ASSERT_TRUE(test::eventually([&] { return desk->waitingMessages() == 1; }));
    // Passes the 0.15-second limit on the fixture's clock, so the test need not sit through the
    // delay.
    clock->advance(0.2);
    EXPECT_EQ(answer.get(), kAXErrorCannotComplete);
}

}  // namespace
}  // namespace vorn
