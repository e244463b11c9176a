// The end of a watched process is told on the loop, once; a process already gone when it is named is
// told at once; one no longer followed is let go.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "Platform/core/ProcessEndWatch.h"
#include "Platform/core/RunLoop.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// A child that runs until it is ended.
pid_t waitingChild() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;) ::pause();
    }
    return pid;
}

TEST(ProcessEndWatch, TellsEachEndOnceAndLetsGoOfWhatItNoLongerFollows) {
    RunLoop loop;
    std::vector<pid_t> ended;
    ProcessEndWatch watch([&](pid_t pid) { ended.push_back(pid); }, loop);
    const pid_t a = waitingChild(), b = waitingChild();
    // Both end with the test, whatever stops it.
    struct Ender {
        pid_t a, b;
        ~Ender() {
            for (pid_t pid : {a, b}) {
                if (pid <= 0) continue;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } ender{a, b};
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);

    ASSERT_TRUE(watch.follow({a, b, gone}));
    EXPECT_EQ(watch.size(), 2u);
    auto settle = [&](size_t count) {
        return test::eventually([&] { return ended.size() >= count; }, 5.0, [&] { loop.runOnce(0.05); });
    };
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(ended, std::vector<pid_t>{gone});

    ::kill(a, SIGTERM);
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(ended.back(), a);
    EXPECT_EQ(watch.size(), 1u);

    // No longer followed: its end is not told.
    ASSERT_TRUE(watch.follow({}));
    EXPECT_EQ(watch.size(), 0u);
    ::kill(b, SIGTERM);
    for (int i = 0; i < 5; ++i) loop.runOnce(0.02);
    EXPECT_EQ(ended.size(), 2u);
}

}  // namespace
}  // namespace vorn
