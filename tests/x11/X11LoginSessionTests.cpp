// The login manager's news on the X11 desk: logind on the system bus (here a private bus named so, and
// a stand-in logind) locks and unlocks the session and puts the machine to sleep; the desk says so as
// the Mac's session does, to the window manager's rest and the wake-word listener alike.
#include <gio/gio.h>
#include <unistd.h>

#include "Platform/desk/NSDistributedNotificationCenter.h"
#include "Platform/desk/NSWorkspace.h"
#include "support/LogindStub.h"
#include "support/PrivateSessionBus.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

class X11LoginSession : public X11DeskTest {
protected:
    void SetUp() override {
        X11DeskTest::SetUp();
        // The bus answers reach the loop the desk runs on, as the program's main loop.
        RunLoop::setMain(&loop_);
        ASSERT_TRUE(bus.started()) << "dbus-daemon (scripts/setup installs it)";
    }
    void TearDown() override {
        observations.clear();
        X11DeskTest::TearDown();
        RunLoop::setMain(nullptr);
    }

    // Starts the desk and listens to every notice of lock, sleep and wake it sends.
    void start() {
        ASSERT_TRUE(startDesk());
        for (const char* name : {kScreenIsLocked, kScreenIsUnlocked})
            observations.push_back(desk_->distributedCenter().observe(name, [this, name](const Notification&) { note(name); }));
        for (const char* name : {"NSWorkspaceWillSleepNotification", NSWorkspaceScreensDidSleepNotification,
                                 "NSWorkspaceDidWakeNotification", NSWorkspaceScreensDidWakeNotification})
            observations.push_back(desk_->workspaceCenter().observe(name, [this, name](const Notification&) { note(name); }));
    }
    void note(const std::string& name) {
        std::lock_guard lock(mutex);
        heard.push_back(name);
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return heard;
    }
    bool hears(const std::vector<std::string>& expected) {
        return within(10, [&] { return seen() == expected; });
    }
    bool displaysAsleep() {
        for (auto& d : desk_->displays())
            if (!d.asleep) return false;
        return !desk_->displays().empty();
    }

    TempDir dir{"vorn-logind"};
    PrivateSessionBus bus{dir.path()};
    ScopedEnv systemBus{"DBUS_SYSTEM_BUS_ADDRESS", bus.address()};
    ScopedEnv sessionId{"XDG_SESSION_ID", "c7"};
    std::mutex mutex;
    std::vector<std::string> heard;
    std::vector<NotificationCenter::Observation> observations;
};

// Sends a Lock for the session from a program that is not logind, and waits until the bus passed it on.
void spoofLock(const std::string& address) {
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_TRUE(c);
    g_dbus_connection_emit_signal(c, nullptr, LogindStub::kSessionPath, "org.freedesktop.login1.Session", "Lock",
                                  nullptr, nullptr);
    // The bus handles one connection's messages in order: once it answered this, it routed the signal.
    GVariant* id = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                               "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (id) g_variant_unref(id);
    g_dbus_connection_close_sync(c, nullptr, nullptr);
    g_object_unref(c);
}

TEST_F(X11LoginSession, TheSessionsLockAndItsHintLockAndUnlockTheDesk) {
    LogindStub logind(bus.address());
    ASSERT_TRUE(logind.owned());
    start();
    ASSERT_TRUE(within(10, [&] { return !logind.calls().empty(); }));
    EXPECT_EQ(logind.calls()[0].member, "GetSession");
    EXPECT_EQ(logind.calls()[0].arguments, "('c7',)") << "the session the environment names";
    // The hint is read once the session's signals are followed: from then on nothing said is missed.
    ASSERT_TRUE(within(10, [&] { return logind.hintReads > 0; }));
    EXPECT_FALSE(desk_->screenLocked());

    using Step = std::function<void()>;
    struct Case {
        const char* what;
        Step step;
        std::vector<std::string> added;  // the notices it adds
        bool locked;
    };
    const std::string L = kScreenIsLocked, U = kScreenIsUnlocked;
    const Case cases[] = {
        {"logind asks the session to lock", [&] { logind.session("Lock"); }, {L}, true},
        {"a second request changes nothing; the unlock does", [&] { logind.session("Lock"); logind.session("Unlock"); }, {U}, false},
        {"another session's lock is not this one's; the locker's hint is",
         [&] { logind.session("Lock", "/org/freedesktop/login1/session/c8"); logind.hint(true); }, {L}, true},
        {"the hint said only as changed is read again", [&] { logind.hint(false, false); }, {U}, false},
        // The machine's sleep, said by logind after it, shows whether the forged lock came first.
        {"a lock from a program that is not logind is not heard",
         [&] { spoofLock(bus.address()); logind.sleep(true); logind.sleep(false); },
         {"NSWorkspaceWillSleepNotification", NSWorkspaceScreensDidSleepNotification, "NSWorkspaceDidWakeNotification",
          NSWorkspaceScreensDidWakeNotification},
         false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.step();
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_TRUE(hears(expected)) << ::testing::PrintToString(seen());
        EXPECT_EQ(desk_->screenLocked(), c.locked);
    }
}

TEST_F(X11LoginSession, TheMachinesSleepPutsTheDisplaysToSleepAndItsWakeWakesThem) {
    LogindStub logind(bus.address());
    ASSERT_TRUE(logind.owned());
    start();
    ASSERT_TRUE(within(10, [&] { return !logind.calls().empty(); }));
    EXPECT_FALSE(displaysAsleep());
    logind.sleep(true);
    EXPECT_TRUE(hears({"NSWorkspaceWillSleepNotification", NSWorkspaceScreensDidSleepNotification}))
        << ::testing::PrintToString(seen());
    EXPECT_TRUE(displaysAsleep());
    logind.sleep(false);
    EXPECT_TRUE(hears({"NSWorkspaceWillSleepNotification", NSWorkspaceScreensDidSleepNotification,
                       "NSWorkspaceDidWakeNotification", NSWorkspaceScreensDidWakeNotification}))
        << ::testing::PrintToString(seen());
    EXPECT_FALSE(displaysAsleep());
}

TEST_F(X11LoginSession, ADeskStartedOnALockedSessionStartsLocked) {
    struct Case {
        const char* what;
        std::optional<std::string> sessionId;
        std::string lookup, arguments;
    };
    const Case cases[] = {
        {"the session the environment names", "c7", "GetSession", "('c7',)"},
        {"without one, the session of this process", std::nullopt, "GetSessionByPID",
         "(" + std::to_string(::getpid()) + ",)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv id("XDG_SESSION_ID", c.sessionId);
        LogindStub logind(bus.address());
        ASSERT_TRUE(logind.owned());
        logind.lockedHint = true;
        start();
        EXPECT_TRUE(within(10, [&] { return desk_->screenLocked(); }));
        ASSERT_FALSE(logind.calls().empty());
        EXPECT_EQ(logind.calls()[0].member, c.lookup);
        EXPECT_EQ(logind.calls()[0].arguments, c.arguments);
        observations.clear();
        stopDesk();
    }
}

}  // namespace
}  // namespace vorn::test
