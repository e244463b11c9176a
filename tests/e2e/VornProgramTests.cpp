// The vorn program as a user starts it: it logs, writes its configuration and palette, prunes old
// pastes, follows a saved motion level, and stops cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "Platform/files/AtomicFile.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

TEST(VornProgram, StartsLogsAndStopsCleanlyOnSigterm) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    std::string log = home.path() + "/Library/Logs/Vorn/vorn.log";
    auto logText = [&] { return readWholeFile(log).value_or(""); };
    ASSERT_TRUE(test::eventually([&] { return logText().find("Vorn trial starting (pid " + std::to_string(vorn.pid())) != std::string::npos; }))
        << logText();
    // The first launch writes the commented default configuration file.
    std::string config = home.path() + "/.config/vorn/vorn.toml";
    EXPECT_TRUE(test::eventually([&] { return readWholeFile(config).value_or("").find("[layout]") != std::string::npos; }))
        << readWholeFile(config).value_or("<missing>");
    EXPECT_EQ(vorn.stop(), 0);
    EXPECT_NE(logText().find(" I Vorn stopping\n"), std::string::npos) << logText();
}

// At launch the pastes folder loses its saved pastes older than 7 days, and says so in the log.
TEST(VornProgram, PrunesOldPastesAtLaunch) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    const std::string pastes = home.path() + "/Library/Caches/Vorn/pastes";
    std::filesystem::create_directories(pastes);
    const std::string old = pastes + "/vorn-paste-20260101-000000-old.md", fresh = pastes + "/vorn-paste-20260101-000000-new.md";
    ASSERT_TRUE(writeFileAtomically(old, "old\n"));
    ASSERT_TRUE(writeFileAtomically(fresh, "new\n"));
    timespec eightDaysAgo[2];
    ::clock_gettime(CLOCK_REALTIME, &eightDaysAgo[0]);
    eightDaysAgo[0].tv_sec -= 8 * 24 * 3600;
    eightDaysAgo[1] = eightDaysAgo[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), eightDaysAgo, 0), 0);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    std::string log = home.path() + "/Library/Logs/Vorn/vorn.log";
    auto logText = [&] { return readWholeFile(log).value_or(""); };
    EXPECT_TRUE(test::eventually([&] { return logText().find(" I pastes: removed 1 older than 7 days\n") != std::string::npos; }))
        << logText();
    EXPECT_EQ(vorn.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(fresh));
}

// The configuration's theme is in force from launch: its palette becomes the stored current palette.
TEST(VornProgram, TakesItsPaletteFromTheConfiguration) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    std::filesystem::create_directories(home.path() + "/.config/vorn");
    ASSERT_TRUE(writeFileAtomically(home.path() + "/.config/vorn/vorn.toml", "theme = \"Scanner Red\"\n"));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    std::string prefs = home.path() + "/Library/Preferences/com.telvane.vorn.json";
    EXPECT_TRUE(test::eventually([&] { return readWholeFile(prefs).value_or("").find("\"DASH/Scanner Red\"") != std::string::npos; }))
        << readWholeFile(prefs).value_or("<missing>");
    EXPECT_EQ(vorn.stop(), 0);
}

// The motion level follows the configuration while the program runs.
TEST(VornProgram, SavingAMotionLevelLogsIt) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    std::string log = home.path() + "/Library/Logs/Vorn/vorn.log";
    auto logText = [&] { return readWholeFile(log).value_or(""); };
    std::string config = home.path() + "/.config/vorn/vorn.toml";
    // The desk driver's socket opens after the configuration is read and watched; a save before the
    // watch would go unseen.
    std::string driverSocket = home.path() + "/Library/Application Support/Vorn/desk.sock";
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(driverSocket); }));
    std::string text = readWholeFile(config).value_or("");
    ASSERT_NE(text.find("[layout]"), std::string::npos);
    ASSERT_TRUE(writeFileAtomically(config, text + "\n[perf]\nmotion = \"high\"\n"));
    EXPECT_TRUE(test::eventually([&] { return logText().find(" I motion: high\n") != std::string::npos; })) << logText();
    EXPECT_EQ(vorn.stop(), 0);
}

// Settings that cannot be read are left alone, and vorn.log says so: the system log is not all a
// machine has (or it has none).
TEST(VornProgram, UnreadableSettingsAreLeftAloneAndLogged) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::function<bool(const std::string&)> untouched;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         [](const std::string& path) { return std::filesystem::is_fifo(path); }},
        {"a 50 MB file",
         [](const std::string& path) {
             int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_EQ(::ftruncate(fd, 50 << 20), 0);
             ::close(fd);
         },
         [](const std::string& path) { return std::filesystem::file_size(path) == 50u << 20; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home{"vorn-e2e"};
        test::ScopedEnv env("HOME", home.path());
        test::ScopedEnv toStderr("VORN_LOG_STDERR", std::nullopt);
        const std::string prefs = home.path() + "/Library/Preferences/com.telvane.vorn.json";
        std::filesystem::create_directories(home.path() + "/Library/Preferences");
        c.make(prefs);
        RunningVorn vorn(home.path());
        ASSERT_TRUE(vorn.ok());
        std::string log = home.path() + "/Library/Logs/Vorn/vorn.log";
        auto logText = [&] { return readWholeFile(log).value_or(""); };
        EXPECT_TRUE(test::eventually([&] {
            return logText().find(" W defaults: cannot read " + prefs) != std::string::npos;
        })) << logText();
        EXPECT_EQ(vorn.stop(), 0);
        EXPECT_TRUE(c.untouched(prefs));
    }
}

// A refused configuration quotes the start of what it refused: one readable log line, not the
// 20,000 characters of a dotted table name.
TEST(VornProgram, ARefusedConfigurationQuotesOnlyTheStartOfItsText) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv toStderr("VORN_LOG_STDERR", std::nullopt);
    std::string dotted;
    while (dotted.size() < 20000) dotted += "ab.";
    std::filesystem::create_directories(home.path() + "/.config/vorn");
    const std::string config = home.path() + "/.config/vorn/vorn.toml";
    ASSERT_TRUE(writeFileAtomically(config, "[" + dotted + "]\n", AtomicWriteOptions{}));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    std::string log = home.path() + "/Library/Logs/Vorn/vorn.log";
    auto logText = [&] { return readWholeFile(log).value_or(""); };
    const std::string refusal = " W config: vorn.toml:1: unsupported table name '" + dotted.substr(0, 64) + "\u2026'";
    EXPECT_TRUE(test::eventually([&] { return logText().find(refusal) != std::string::npos; })) << logText();
    EXPECT_EQ(vorn.stop(), 0);
    std::istringstream lines(logText());
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 300u) << line.substr(0, 300);
}

}  // namespace
}  // namespace vorn
