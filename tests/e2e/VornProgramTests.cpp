#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"

extern char** environ;

namespace vorn {
namespace {

pid_t launchVorn() {
    std::string bin = std::string(VORN_BIN_DIR) + "/vorn";
    char* argv[] = {bin.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, environ), 0);
    return pid;
}

// Sends SIGTERM and waits; the wait status, or -1 when the signal could not be sent.
int terminateVorn(pid_t pid) {
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return -1;
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
}

TEST(VornProgram, StartsLogsAndStopsCleanlyOnSigterm) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    pid_t pid = launchVorn();
    ASSERT_GT(pid, 0);
    std::string log = home.path() + "/Library/Logs/Vorn/vorn.log";
    auto logText = [&] { return readWholeFile(log).value_or(""); };
    ASSERT_TRUE(test::eventually([&] { return logText().find("Vorn trial starting (pid " + std::to_string(pid)) != std::string::npos; }))
        << logText();
    // The first launch writes the commented default configuration file.
    std::string config = home.path() + "/.config/vorn/vorn.toml";
    EXPECT_TRUE(test::eventually([&] { return readWholeFile(config).value_or("").find("[layout]") != std::string::npos; }))
        << readWholeFile(config).value_or("<missing>");
    int status = terminateVorn(pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(logText().find(" I Vorn stopping\n"), std::string::npos) << logText();
}

// The configuration's theme is in force from launch: its palette becomes the stored current palette.
TEST(VornProgram, TakesItsPaletteFromTheConfiguration) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    std::filesystem::create_directories(home.path() + "/.config/vorn");
    ASSERT_TRUE(writeFileAtomically(home.path() + "/.config/vorn/vorn.toml", "theme = \"Scanner Red\"\n"));
    pid_t pid = launchVorn();
    ASSERT_GT(pid, 0);
    std::string prefs = home.path() + "/Library/Preferences/com.telvane.vorn.json";
    EXPECT_TRUE(test::eventually([&] { return readWholeFile(prefs).value_or("").find("\"DASH/Scanner Red\"") != std::string::npos; }))
        << readWholeFile(prefs).value_or("<missing>");
    int status = terminateVorn(pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The motion level follows the configuration while the program runs.
TEST(VornProgram, SavingAMotionLevelLogsIt) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    pid_t pid = launchVorn();
    ASSERT_GT(pid, 0);
    std::string log = home.path() + "/Library/Logs/Vorn/vorn.log";
    auto logText = [&] { return readWholeFile(log).value_or(""); };
    std::string config = home.path() + "/.config/vorn/vorn.toml";
    ASSERT_TRUE(test::eventually([&] { return readWholeFile(config).value_or("").find("[layout]") != std::string::npos; }));
    std::string text = readWholeFile(config).value_or("");
    ASSERT_TRUE(writeFileAtomically(config, text + "\n[perf]\nmotion = \"high\"\n"));
    EXPECT_TRUE(test::eventually([&] { return logText().find(" I motion: high\n") != std::string::npos; })) << logText();
    int status = terminateVorn(pid);
    EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
}  // namespace vorn
