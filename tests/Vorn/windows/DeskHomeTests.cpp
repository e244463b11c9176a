// The window manager tests' own fixture: what a test leaves running in its home ends with the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/core/ChildProcess.h"
#include "Platform/system/Environment.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

struct DeskHomeProbe : DeskHome {
    void TestBody() override {}
};

TEST(DeskHomeFixture, WhatATestLeftWritingInItsHomeEndsBeforeTheHomeIsRemoved) {
    std::string path;
    int pid = -1;
    {
        DeskHomeProbe probe;
        path = probe.home.path();
        // Goes its own way as a holder does, and writes into the home without end, as a holder
        // ending on a signal writes its last lines while the test's home is being removed.
        auto started = ChildProcess::launchDetached(
            {"/bin/sh", "-c", "while :; do mkdir -p \"$HOME/sessions\"; echo x >> \"$HOME/sessions/s.log\"; done"},
            Environment::all());
        ASSERT_TRUE(started);
        pid = *started;
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(path + "/sessions/s.log"); }));
    }
    const bool stillRuns = processRuns(pid);
    EXPECT_FALSE(stillRuns);
    if (stillRuns) (void)endProcessesOfHome(path, 10);
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(path, ec)) << path << " came back";
    std::filesystem::remove_all(path, ec);
}

}  // namespace
}  // namespace vorn::test
