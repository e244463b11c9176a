#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"

extern char** environ;

namespace vorn {
namespace {

TEST(VornProgram, StartsLogsAndStopsCleanlyOnSigterm) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    std::string bin = std::string(VORN_BIN_DIR) + "/vorn";
    char* argv[] = {bin.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, environ), 0);
    std::string log = home.path() + "/Library/Logs/Vorn/vorn.log";
    auto logText = [&] { return readWholeFile(log).value_or(""); };
    ASSERT_TRUE(test::eventually([&] { return logText().find("Vorn trial starting (pid " + std::to_string(pid)) != std::string::npos; }))
        << logText();
    // The first launch writes the commented default configuration file.
    std::string config = home.path() + "/.config/vorn/vorn.toml";
    EXPECT_TRUE(test::eventually([&] { return readWholeFile(config).value_or("").find("[layout]") != std::string::npos; }))
        << readWholeFile(config).value_or("<missing>");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(logText().find(" I Vorn stopping\n"), std::string::npos) << logText();
}

}  // namespace
}  // namespace vorn
