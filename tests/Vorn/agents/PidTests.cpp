/*
 * Checks which process ids Pid accepts, then probes and signals a real forked child before and
 * after it is reaped.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Vorn/agents/Pid.h"

namespace vorn {
namespace {

TEST(Pid, GuardedIdentifiersNeverReachTheSystem) {
    // For kill, 0 and negative ids mean whole groups, and 2147483648 is one past the 32-bit range.
    for (int64_t p : {int64_t(0), int64_t(1), int64_t(-1), int64_t(-12345), int64_t(2'147'483'648),
                      static_cast<int64_t>(::getpid())}) {
        EXPECT_FALSE(Pid::isSession(p)) << p;
        EXPECT_FALSE(Pid::alive(p)) << p;
        EXPECT_FALSE(Pid::signal(p, 0)) << p;
    }
    EXPECT_TRUE(Pid::isSession(2));
    EXPECT_TRUE(Pid::isSession(2'147'483'647));
}

TEST(Pid, AliveAndSignalOnARealChild) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_TRUE(Pid::alive(child));
    EXPECT_TRUE(Pid::signal(child, SIGTERM));
    int status = 0;
    // Until it is reaped, a killed child still exists as a zombie, so alive is asked again only
    // after this.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(Pid::alive(child));  // reaped: no such process
    EXPECT_FALSE(Pid::signal(child, SIGTERM));
}

}  // namespace
}  // namespace vorn
