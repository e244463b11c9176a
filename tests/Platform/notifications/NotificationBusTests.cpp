// The desktop's notifications watched on a private session bus: what notify-send sends arrives with
// its app name, summary, body and the id the daemon answered; a close is asked of the daemon; with no
// daemon a notification sent straight (gdbus) still arrives, without an id; with no bus the watch
// says why at once.
#include <gtest/gtest.h>

#include "Platform/core/RunLoop.h"
#include "Platform/notifications/NotificationBus.h"
#include "tests/support/NotificationDaemon.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

struct NotificationBusWatch : ::testing::Test {
    RunLoop loop;
    TempDir dir{"vorn-notify"};
    PrivateSessionBus bus{dir.path()};
    ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
    std::vector<NotificationBus::Posted> posted;
    std::vector<uint32_t> closed;
    std::optional<std::string> ready;
    std::shared_ptr<NotificationBus> watch;

    NotificationBusWatch() { RunLoop::setMain(&loop); }
    ~NotificationBusWatch() override {
        watch.reset();
        loop.drain();
        RunLoop::setMain(nullptr);
    }
    void start() {
        NotificationBus::Handlers handlers;
        handlers.posted = [this](const NotificationBus::Posted& p) { posted.push_back(p); };
        handlers.closed = [this](uint32_t id) { closed.push_back(id); };
        handlers.ready = [this](const std::string& error) { ready = error; };
        watch = NotificationBus::watch(std::move(handlers));
        ASSERT_TRUE(eventually([&] { return ready.has_value(); }, 10, [&] { loop.runOnce(0.05); }));
    }
    bool turnUntil(const std::function<bool()>& condition) {
        return eventually(condition, 15, [&] { loop.runOnce(0.05); });
    }
    void notifySend(const std::vector<std::string>& args) {
        ASSERT_TRUE(test::notifySend(bus.address(), args, [&] { loop.runOnce(0.02); }));
    }
};

TEST_F(NotificationBusWatch, NotificationsSentToTheDaemonArriveWithTheirIdsAndCloseThroughIt) {
    ASSERT_TRUE(bus.started());
    NotificationDaemon daemon(bus.address());
    ASSERT_TRUE(daemon.owned());
    start();
    ASSERT_EQ(*ready, "");
    notifySend({"-a", "Slack", "Deploy finished", "main is green \u2014 3 checks"});
    notifySend({"Plain summary"});
    ASSERT_TRUE(turnUntil([&] { return posted.size() == 2; }));
    EXPECT_EQ(posted[0].app, "Slack");
    EXPECT_EQ(posted[0].summary, "Deploy finished");
    EXPECT_EQ(posted[0].body, "main is green \u2014 3 checks");
    ASSERT_TRUE(posted[0].id);
    EXPECT_EQ(posted[0].key, "notification-" + std::to_string(*posted[0].id));
    EXPECT_EQ(posted[1].summary, "Plain summary");
    EXPECT_EQ(posted[1].body, "");
    ASSERT_TRUE(posted[1].id);
    EXPECT_NE(*posted[1].id, *posted[0].id);
    EXPECT_EQ(watch->waiting(), 0u);

    // Closing goes to the daemon, and the watch hears the close like any other.
    NotificationBus::close(*posted[0].id);
    ASSERT_TRUE(turnUntil([&] { return daemon.closes() == std::vector<uint32_t>{*posted[0].id}; }));
    ASSERT_TRUE(turnUntil([&] { return !closed.empty(); }));
    EXPECT_EQ(closed[0], *posted[0].id);
    // The daemon's own signal that a notification closed is heard too.
    daemon.emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications", "NotificationClosed",
                g_variant_new("(uu)", *posted[1].id, 2u));
    ASSERT_TRUE(turnUntil([&] { return closed.size() == 2; }));
    EXPECT_EQ(closed[1], *posted[1].id);
}

TEST_F(NotificationBusWatch, WithoutADaemonTheNotificationArrivesWithoutAnId) {
    ASSERT_TRUE(bus.started());
    start();
    ASSERT_EQ(*ready, "");
    ASSERT_TRUE(gdbusNotify(bus.address(), "Builds", "Nightly failed", "see the log", [&] { loop.runOnce(0.02); }));
    ASSERT_TRUE(turnUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted[0].app, "Builds");
    EXPECT_EQ(posted[0].summary, "Nightly failed");
    EXPECT_FALSE(posted[0].id);
    EXPECT_EQ(posted[0].key.rfind("notification-:", 0), 0u) << posted[0].key;
}

TEST_F(NotificationBusWatch, WithoutABusTheWatchSaysWhyAtOnce) {
    ScopedEnv nowhere("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus"));
    const auto before = std::chrono::steady_clock::now();
    start();
    EXPECT_NE(ready->find("no session bus"), std::string::npos) << *ready;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(long(5 * timeScale())));
}

}  // namespace
}  // namespace vorn::test
