// The swap script run for real under /bin/sh, on folders whose paths hold blanks, quotes, "$" and
// backquotes, with a sleeping process standing in for the running application.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "VornCore/update/SwapScript.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

struct SwapScriptRun : ::testing::Test {
    TempDir root{"vorn-swap"};
    // Every character that broke a script that put paths inside its text.
    std::string base = root / "a b \"q\" $HOME `touch pwned` 'x'";
    std::string bundle = base + "/inst all/Vorn";
    std::string download = base + "/vorn-update-1";
    std::string newApp = download + "/unpacked/Vorn.app";
    std::string script = root / "swap.sh";

    SwapScriptRun() {
        Paths::makeDirectories(bundle + "/bin");
        Paths::makeDirectories(newApp + "/bin");
        (void)writeFileAtomically(bundle + "/version", "old");
        (void)writeFileAtomically(newApp + "/version", "new");
        // The reopened program records that it started, with the folder it started from.
        AtomicWriteOptions exec;
        exec.mode = 0755;
        for (const auto& app : {bundle, newApp})
            (void)writeFileAtomically(app + "/bin/vorn", "#!/bin/sh\ncat \"$(dirname \"$0\")/../version\" > \"" + root.path() +
                                                             "/started\"\n", exec);
        (void)writeFileAtomically(script, SwapScript::text(), exec);
    }
    // Runs the script for `pid` to its end.
    ProcessResult swap(pid_t pid, const std::string& limit = "") {
        ProcessSpec spec;
        spec.argv = {"/bin/sh", script, std::to_string(pid), bundle, newApp, download};
        if (!limit.empty()) spec.argv.push_back(limit);
        spec.timeoutSeconds = 30;
        spec.workingDirectory = root.path();
        return ChildProcess::runSync(spec);
    }
    std::string started() {
        std::string text;
        eventually([&] { return (text = readWholeFile(root / "started").value_or("")) != ""; }, 10);
        return text;
    }
    std::vector<std::string> backups() {
        std::vector<std::string> out;
        for (const auto& name : FileSystem::list(Paths::parent(bundle)))
            if (name.find(".replaced-") != std::string::npos) out.push_back(name);
        return out;
    }
};

// A process standing in for the running application; ends after `seconds`.
pid_t sleeper(const char* seconds) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sleep", "sleep", seconds, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

TEST_F(SwapScriptRun, SwapsOnceTheApplicationIsGoneAndReopens) {
    pid_t app = sleeper("0.5");
    // Reaped by a thread of its own, as the system reaps a quitting application.
    std::thread reaper([app] { ::waitpid(app, nullptr, 0); });
    auto result = swap(app);
    reaper.join();
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(readWholeFile(bundle + "/version").value_or(""), "new");
    EXPECT_EQ(started(), "new");
    EXPECT_TRUE(backups().empty());
    EXPECT_FALSE(Paths::exists(download)) << "the download folder goes at the end";
    EXPECT_FALSE(Paths::exists(root / "pwned"));
    EXPECT_FALSE(Paths::exists(Paths::join(Paths::currentDirectory(), "pwned")));
}

TEST_F(SwapScriptRun, AFailingCopyPutsTheOldBundleBack) {
    // The new bundle vanished before the copy: cp fails (also for root, who may read anything).
    std::filesystem::remove_all(newApp);
    auto result = swap(999999);
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(readWholeFile(bundle + "/version").value_or(""), "old");
    EXPECT_EQ(started(), "old") << "the old bundle is reopened";
    EXPECT_TRUE(backups().empty());
}

TEST_F(SwapScriptRun, AFailingFirstMoveStopsAtOnce) {
    std::filesystem::remove_all(bundle);
    auto result = swap(999999);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Paths::exists(newApp)) << "the download stays";
    EXPECT_FALSE(Paths::exists(root / "started"));
}

TEST_F(SwapScriptRun, AnApplicationThatNeverGoesStopsTheWait) {
    pid_t app = sleeper("30");
    auto result = swap(app, "3");
    ::kill(app, SIGKILL);
    ::waitpid(app, nullptr, 0);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(readWholeFile(bundle + "/version").value_or(""), "old");
    EXPECT_TRUE(Paths::exists(newApp));
    EXPECT_TRUE(backups().empty());
}

}  // namespace
}  // namespace vorn::test
