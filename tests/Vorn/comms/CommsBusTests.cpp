// The comms watcher fed by the notifications on the session bus (a private bus, a stub daemon and the
// real notify-send): each notification is a banner of its app, summary and body, judged by the
// routes; a routed one is filed, announced and closed through the daemon, a muted one filed quietly,
// a passed one left alone; with no daemon it is still filed (nothing to close); and switched off the
// watcher hears nothing; with no bus it says why.
#include <gtest/gtest.h>

#include "Platform/desk/DeskFixture.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/comms/CommsWatcher.h"
#include "support/NotificationDaemon.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

class CommsOnTheBus : public test::DeskFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.started());
        watcher = CommsWatcher::make(defaults, loop);
        watcher->log = [this](const std::string& line) { lines.push_back(line); };
        watcher->onFiled = [this](const CommsItem& item) { filed.push_back(item.app + ": " + item.title); };
        watcher->onUnwatched = [this](const std::string& notice) { notices.push_back(notice); };
        watcher->setRoute(CommsRoute::route, "Slack");
        watcher->setRoute(CommsRoute::mute, "Builds");
        watcher->start();
    }
    bool turnUntil(const std::function<bool()>& condition) {
        return test::eventually(condition, 15, [&] { loop.runOnce(0.02); });
    }
    void switchOn() {
        watcher->setEnabled(true);
        ASSERT_TRUE(turnUntil([&] { return watcher->watchingBus(); })) << ::testing::PrintToString(lines);
    }
    void send(const std::vector<std::string>& args) {
        ASSERT_TRUE(test::notifySend(bus.address(), args, [&] { loop.runOnce(0.02); }));
    }

    test::TempDir home{"vorn-comms-bus"};
    test::PrivateSessionBus bus{home.path()};
    test::ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
    UserDefaults defaults{home / "defaults.json"};
    std::shared_ptr<CommsWatcher> watcher;
    std::vector<std::string> lines;
    std::vector<std::string> filed;
    std::vector<std::string> notices;
};

TEST_F(CommsOnTheBus, NotificationsAreRoutedMutedOrPassedAndRoutedOnesClosed) {
    test::NotificationDaemon daemon(bus.address());
    ASSERT_TRUE(daemon.owned());
    switchOn();
    send({"-a", "Slack", "Deploy finished", "main is green"});
    send({"-a", "Builds", "Nightly failed", "see the log"});
    send({"-a", "Calendar", "Standup in 5 minutes"});
    ASSERT_TRUE(turnUntil([&] { return watcher->queue.knownApps().count("Calendar") == 1; }));

    ASSERT_EQ(watcher->queue.unread(), 2u);
    const auto& newest = watcher->queue.items()[0];
    EXPECT_EQ(newest.app, "Builds");
    EXPECT_EQ(newest.body, "see the log");
    const auto& routed = watcher->queue.items()[1];
    EXPECT_EQ(routed.app, "Slack");
    EXPECT_EQ(routed.title, "Deploy finished");
    EXPECT_EQ(routed.body, "main is green");
    EXPECT_EQ(filed, std::vector<std::string>{"Slack: Deploy finished"}) << "muted ones are not announced";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "comms: filed Slack \u00b7 banner dismissed"), lines.end());
    // Both filed banners close through the daemon (the first Notify got 41, the second 42).
    EXPECT_TRUE(turnUntil([&] { return daemon.closes().size() == 2; }));
    EXPECT_EQ(daemon.closes(), (std::vector<uint32_t>{41, 42}));
    EXPECT_EQ(defaults.json("comms.knownApps"), nlohmann::json({"Builds", "Calendar", "Slack"}));
}

TEST_F(CommsOnTheBus, WithoutADaemonTheNotificationIsStillFiled) {
    switchOn();
    ASSERT_TRUE(test::gdbusNotify(bus.address(), "Slack", "Review requested", "", [&] { loop.runOnce(0.02); }));
    ASSERT_TRUE(turnUntil([&] { return watcher->queue.unread() == 1; }));
    EXPECT_EQ(filed, std::vector<std::string>{"Slack: Review requested"});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "comms: filed Slack"), lines.end()) << "nothing to close";
}

TEST_F(CommsOnTheBus, SwitchedOffItHearsNothingAndWithoutABusItSaysSo) {
    test::NotificationDaemon daemon(bus.address());
    send({"-a", "Slack", "Not watched yet"});
    switchOn();
    watcher->setEnabled(false);
    send({"-a", "Slack", "Not watched any more"});
    switchOn();
    send({"-a", "Slack", "Watched again"});
    ASSERT_TRUE(turnUntil([&] { return watcher->queue.unread() >= 1; }));
    EXPECT_EQ(filed, std::vector<std::string>{"Slack: Watched again"});
    watcher->setEnabled(false);

    test::ScopedEnv nowhere("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus"));
    watcher->setEnabled(true);
    ASSERT_TRUE(turnUntil([&] {
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("comms: the notifications on the session bus are not watched \u2014 no session bus", 0) == 0;
        });
    })) << ::testing::PrintToString(lines);
    EXPECT_FALSE(watcher->watchingBus());
    // The person who switched comms on is told why nothing will come, and how to get it.
    const std::string noBus =
        "No session bus: notifications are not watched (run Vorn in a desktop session or under dbus-run-session)";
    EXPECT_EQ(notices, std::vector<std::string>{"no session bus"});
    EXPECT_EQ(watcher->unwatched(), noBus);
    watcher->setEnabled(false);
    EXPECT_EQ(watcher->unwatched(), "") << "switched off, nothing is missing";
}

}  // namespace
}  // namespace vorn
