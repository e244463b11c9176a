// Following the login session where the login manager cannot tell: no system bus, no logind on it,
// or a logind that knows no session of this process. Each is said once, nothing is made up, and what
// can still be followed (the machine's sleep, with logind there) is.
#include <gtest/gtest.h>

#include "Platform/bus/LoginSession.h"
#include "Platform/core/RunLoop.h"
#include "tests/support/LogindStub.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

struct LoginSessionWithout : ::testing::Test {
    RunLoop loop;
    TempDir dir{"vorn-login"};
    PrivateSessionBus bus{dir.path()};
    LoginSessionWithout() { RunLoop::setMain(&loop); }
    ~LoginSessionWithout() override { RunLoop::setMain(nullptr); }
};

TEST_F(LoginSessionWithout, WhatCannotBeFollowedIsSaidAndNothingIsMadeUp) {
    ASSERT_TRUE(bus.started());
    enum class Logind { none, noSession };
    struct Case {
        const char* what;
        std::string address;  // empty: the test's bus
        Logind logind;
        std::string said;
    };
    const Case cases[] = {
        {"no system bus", "unix:path=" + (dir / "no-bus"), Logind::none,
         "no system bus: Could not connect: No such file or directory: screen lock and sleep are not followed"},
        {"no logind on the bus", "", Logind::none, "logind is not on the system bus"},
        {"no session of this process", "", Logind::noSession,
         "logind knows no session of this process (GDBus.Error:org.freedesktop.login1.NoSessionForPID: PID does not "
         "belong to any known session): the screen lock is not followed, sleep is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", c.address.empty() ? bus.address() : c.address);
        std::unique_ptr<LogindStub> logind;
        if (c.logind == Logind::noSession) {
            logind = std::make_unique<LogindStub>(bus.address(), false);
            ASSERT_TRUE(logind->owned());
        }
        std::vector<std::string> changes;
        LoginSession::Handlers handlers;
        handlers.locked = [&](bool locked) { changes.push_back(locked ? "locked" : "unlocked"); };
        handlers.sleeping = [&](bool asleep) { changes.push_back(asleep ? "asleep" : "awake"); };
        auto session = LoginSession::follow(handlers);
        ASSERT_TRUE(eventually([&] { return !session->unavailable().empty(); }, 20, [&] { loop.runOnce(0.05); }));
        EXPECT_EQ(session->unavailable().substr(0, c.said.size()), c.said);
        EXPECT_FALSE(session->locked());
        if (logind) {
            // Said in this order by one sender, so a lock followed would be heard before the sleep.
            logind->session("Lock");
            logind->sleep(true);
            EXPECT_TRUE(eventually([&] { return !changes.empty(); }, 10, [&] { loop.runOnce(0.05); }));
            EXPECT_EQ(changes, std::vector<std::string>{"asleep"}) << "the session's lock is never guessed";
        } else {
            EXPECT_TRUE(changes.empty());
        }
    }
}

}  // namespace
}  // namespace vorn::test
