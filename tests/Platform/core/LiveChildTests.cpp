// A child with live pipes: input over time, output read by the caller, error collected, the exit
// handler off the calling thread, terminate for the whole group.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "Platform/core/LiveChild.h"
#include "Platform/net/StreamSocket.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct Exit {
    std::mutex mutex;
    std::optional<int> status;
    std::string error;
    LiveChild::Exited handler() {
        return [this](int s, std::string e) {
            std::lock_guard lock(mutex);
            status = s;
            error = std::move(e);
        };
    }
    std::optional<int> get() {
        std::lock_guard lock(mutex);
        return status;
    }
};

std::string readLine(int fd) {
    std::string out;
    char c;
    while (StreamSocket::receive(fd, &c, 1, 5) == 1 && c != '\n') out += c;
    return out;
}

TEST(LiveChild, TalksOverTime) {
    Exit exit;
    auto child = LiveChild::start({"/bin/sh", "-c", "while read l; do echo \"got $l\"; done; echo bye >&2; exit 3"},
                                  {{"LIVE_CHILD", "1"}}, exit.handler());
    ASSERT_TRUE(child) << child.error();
    EXPECT_TRUE((*child)->write("one\n"));
    EXPECT_EQ(readLine((*child)->outputFd()), "got one");
    EXPECT_TRUE((*child)->write("two\n"));
    EXPECT_EQ(readLine((*child)->outputFd()), "got two");
    (*child)->closeInput();
    ASSERT_TRUE(test::eventually([&] { return exit.get().has_value(); }));
    EXPECT_EQ(*exit.get(), 3);
    EXPECT_EQ(exit.error, "bye\n");
    // The child is gone: writing fails instead of raising SIGPIPE.
    EXPECT_FALSE((*child)->write("late\n"));
}

TEST(LiveChild, TerminateEndsTheGroupAndBadProgramsFail) {
    Exit exit;
    auto child = LiveChild::start({"/bin/sh", "-c", "sleep 30 & wait"}, {}, exit.handler());
    ASSERT_TRUE(child);
    (*child)->terminate();
    ASSERT_TRUE(test::eventually([&] { return exit.get().has_value(); }));
    EXPECT_EQ(*exit.get(), 128 + SIGTERM);
    std::string rest;
    char buffer[64];
    EXPECT_EQ(StreamSocket::receive((*child)->outputFd(), buffer, sizeof buffer, 5), 0);  // sleep went too
    auto missing = LiveChild::start({"/nonexistent/program"}, {}, nullptr);
    EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace vorn
