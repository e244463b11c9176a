// Reading another process's /proc files from a test while that process may end.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/PrivateRun.h"

namespace vorn {
namespace {

TEST(ProcessFile, AFileOfAProcessThatEndsAfterItWasOpenedReadsAsEmpty) {
    // The harness scans every process's files at a test's end; one that ends between the open and
    // the read must not end the test program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat", std::ios::binary);
    ASSERT_TRUE(stat);
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(test::readRest(stat), "");
    EXPECT_EQ(test::readProcessFile(child, "stat"), "");
    const std::string own = test::readProcessFile(::getpid(), "stat");
    EXPECT_EQ(own.rfind(std::to_string(::getpid()) + " (", 0), 0u) << own;
}

}  // namespace
}  // namespace vorn
