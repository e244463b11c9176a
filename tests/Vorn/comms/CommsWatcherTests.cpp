// The comms watcher against the simulated desk's Notification Center, on the manual clock.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/desk/DeskFixture.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/comms/CommsWatcher.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

class CommsWatcherTest : public test::DeskFixture {
protected:
    CommsWatcherTest() { make(); }

    void make() {
        watcher = CommsWatcher::make(defaults, loop);
        // These tests read Notification Center's tree alone; the session bus has tests of its own.
        watcher->watchNotifications = nullptr;
        watcher->log = [this](const std::string& line) { lines.push_back(line); };
        watcher->onChange = [this] { ++changes; };
        watcher->onFiled = [this](const CommsItem& item) { filed.push_back(item.app); };
        watcher->start();
    }

    // One timer interval, then the snapshot it started (if any) up to its digest. A slow or hung
    // Notification Center answers as the clock moves on.
    void tick() {
        loop.advance(CommsWatcher::interval);
        ASSERT_TRUE(test::eventually([&] { return !watcher->scanning(); }, 10, [&] {
            if (desk->waitingMessages() > 0) clock->advance(0.05);
            loop.runOnce(0.001);
        }));
        // Dismissals run on the watcher's queue after the digest.
        ASSERT_TRUE(test::eventually([&] { return desk->waitingMessages() == 0; }, 10, [&] { loop.runOnce(0.001); }));
        loop.drain();
    }

    std::vector<std::string> bannerIDs() {
        std::vector<std::string> out;
        for (const auto& b : desk->banners()) out.push_back(b.id);
        return out;
    }

    // Dismissals run on the watcher's own queue after the digest: the banner leaves a moment later.
    bool bannersBecome(const std::vector<std::string>& ids) {
        return test::eventually([&] { return bannerIDs() == ids; }, 10, [&] { loop.runOnce(0.001); });
    }

    bool logged(const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    test::TempDir home{"vorn-comms"};
    UserDefaults defaults{home / "defaults.json"};
    std::shared_ptr<CommsWatcher> watcher;
    std::vector<std::string> lines;
    std::vector<std::string> filed;
    int changes = 0;
};

TEST_F(CommsWatcherTest, SwitchingIsIdempotentAndLogged) {
    EXPECT_FALSE(watcher->enabled());
    EXPECT_FALSE(watcher->armed());
    watcher->setEnabled(false);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(changes, 0);
    watcher->setEnabled(true);
    watcher->setEnabled(true);
    EXPECT_EQ(lines, std::vector<std::string>{"comms: on"});
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(watcher->armed());
    EXPECT_EQ(defaults.boolValue("comms.enabled"), true);
    watcher->setEnabled(false);
    EXPECT_EQ(lines.back(), "comms: off");
    EXPECT_FALSE(watcher->armed());
    EXPECT_EQ(defaults.boolValue("comms.enabled"), false);
}

TEST_F(CommsWatcherTest, BaselineLeavesWhatIsShownAndRoutesWhatComesLater) {
    watcher->setRoute(CommsRoute::route, "Mail");
    desk->postBanner({"old", "Mail", "Earlier", "x", false, false});
    watcher->setEnabled(true);
    tick();
    EXPECT_TRUE(logged("comms: baseline \u2014 1 item(s) already in Notification Center left alone"));
    EXPECT_EQ(bannerIDs(), std::vector<std::string>{"old"});
    desk->postBanner({"new", "Mail", "Weekly figures", "All attached", false, false});
    tick();
    EXPECT_TRUE(bannersBecome({"old"}));  // the new one was closed by its action
    EXPECT_TRUE(logged("comms: filed Mail \u00b7 banner dismissed"));
    EXPECT_EQ(watcher->queue.unread(), 1u);
    EXPECT_EQ(filed, std::vector<std::string>{"Mail"});
}

TEST_F(CommsWatcherTest, StartingWithNothingShownRoutesTheFirstBanner) {
    // Switched on at the last run, nothing on screen at start: the first banner is new, not baseline.
    defaults.setBool("comms.enabled", true);
    defaults.setJson("comms.routes", nlohmann::json{{"Mail", "route"}});
    make();
    EXPECT_TRUE(watcher->armed());
    tick();
    EXPECT_TRUE(logged("comms: baseline \u2014 0 item(s) already in Notification Center left alone"));
    desk->postBanner({"first", "Mail", "Hello", "there", false, false});
    tick();
    EXPECT_TRUE(bannersBecome({}));
    EXPECT_EQ(watcher->queue.unread(), 1u);
}

TEST_F(CommsWatcherTest, RouteMuteAndPass) {
    watcher->setEnabled(true);
    tick();
    watcher->setRoute(CommsRoute::mute, "Slack");
    watcher->setRoute(CommsRoute::route, "Mail");
    watcher->setRoute(CommsRoute::pass, "Mail");
    EXPECT_EQ(lines.back(), "comms: Mail \u2192 pass");
    EXPECT_EQ(defaults.json("comms.routes"), (nlohmann::json{{"Slack", "mute"}}));
    desk->postBanner({"s1", "Slack", "#general", "hi", false, false});
    desk->postBanner({"m1", "Mail", "Hi", "there", false, false});
    tick();
    EXPECT_TRUE(bannersBecome({"m1"}));  // passed: left to Notification Center
    EXPECT_TRUE(logged("comms: filed Slack (muted) \u00b7 banner dismissed"));
    EXPECT_TRUE(filed.empty());  // muted: not announced
    EXPECT_EQ(watcher->queue.unread(), 1u);
    // Known applications are written sorted by code point, upper case first. The banner-like
    // elements in the menu bar and below the depth limit were never read.
    EXPECT_EQ(defaults.stringArray("comms.knownApps"), (std::vector<std::string>{"Mail", "Slack"}));
    desk->postBanner({"z1", "activity", "a", "b", false, false});
    int before = changes;
    tick();
    EXPECT_EQ(defaults.stringArray("comms.knownApps"), (std::vector<std::string>{"Mail", "Slack", "activity"}));
    EXPECT_GT(changes, before);  // a new app alone is a change
    // Switching off clears the queue but keeps routes and known apps.
    watcher->setEnabled(false);
    EXPECT_EQ(watcher->queue.unread(), 0u);
    EXPECT_EQ(watcher->queue.route("Slack"), CommsRoute::mute);
    EXPECT_EQ(watcher->queue.knownApps().size(), 3u);
}

TEST_F(CommsWatcherTest, OpenListJudgesWithoutFiling) {
    watcher->setRoute(CommsRoute::route, "Mail");
    watcher->setEnabled(true);
    tick();
    desk->setNotificationListOpen(true);
    desk->postBanner({"m1", "Mail", "Hi", "there", false, false});
    tick();
    EXPECT_EQ(bannerIDs(), std::vector<std::string>{"m1"});
    desk->setNotificationListOpen(false);
    tick();
    EXPECT_EQ(bannerIDs(), std::vector<std::string>{"m1"});  // judged once, while the list was open
    EXPECT_EQ(watcher->queue.unread(), 0u);
}

TEST_F(CommsWatcherTest, HungCentreFilesNothingButConsumesTheBaseline) {
    watcher->setRoute(CommsRoute::route, "Mail");
    desk->postBanner({"m1", "Mail", "Hi", "there", false, false});
    desk->setBehaviour(*desk->pidForName("Notification Center"), 0, true);
    watcher->setEnabled(true);
    tick();
    EXPECT_TRUE(logged("comms: baseline \u2014 0 item(s) already in Notification Center left alone"));
    desk->setBehaviour(*desk->pidForName("Notification Center"), 0, false);
    desk->postBanner({"m2", "Mail", "Later", "one", false, false});
    tick();
    // Both are new to the watcher now: the one it never read is routed too.
    EXPECT_TRUE(bannersBecome({}));
    EXPECT_EQ(watcher->queue.unread(), 2u);
}

TEST_F(CommsWatcherTest, MistypedDefaultsAreIgnored) {
    defaults.setJson("comms.routes", nlohmann::json{{"Mail", "route"}, {"Slack", 3}});
    defaults.setJson("comms.knownApps", nlohmann::json{"Mail", 4});
    defaults.setJson("comms.enabled", "yes");
    make();
    EXPECT_TRUE(watcher->queue.routes.empty());
    EXPECT_TRUE(watcher->queue.knownApps().empty());
    EXPECT_FALSE(watcher->enabled());
    defaults.setJson("comms.routes", nlohmann::json{{"Mail", "route"}, {"Slack", "loud"}, {"Notes", "mute"}});
    defaults.setJson("comms.knownApps", nlohmann::json{"Zed", "Mail"});
    make();
    EXPECT_EQ(watcher->queue.routes, (std::map<std::string, CommsRoute>{{"Mail", CommsRoute::route}, {"Notes", CommsRoute::mute}}));
    EXPECT_EQ(watcher->queue.knownApps(), (std::set<std::string>{"Mail", "Zed"}));
}

}  // namespace
}  // namespace vorn
