// A media job running when the process exits finishes before the libraries are unloaded (a plugin
// loaded while they are aborts the process), and no queued job starts once the exit began.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Platform/media/MediaThread.h"
#include "support/ChildRole.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// Starts a job that tells it began, works a while, then tells it ended; queues another behind it;
// and returns from main as soon as the first began.
const bool exitsDuringAJob = ChildRole::add("media-job-at-exit", [](const std::vector<std::string>& args) {
    if (args.size() != 1) return 64;
    const std::filesystem::path dir = args[0];
    auto media = MediaThread::start();
    media->run([dir] {
        std::ofstream(dir / "began") << "1\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        std::ofstream(dir / "ended") << "1\n";
    });
    media->run([dir] { std::ofstream(dir / "queued") << "1\n"; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(20 * timeScale());
    while (!std::filesystem::exists(dir / "began")) {
        if (std::chrono::steady_clock::now() > deadline) return 65;  // the job never began
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
});

TEST(MediaThread, TheProcessExitWaitsForTheRunningJobAndStartsNoOther) {
    ASSERT_TRUE(exitsDuringAJob);
    TempDir dir("vorn-media-exit");
    const pid_t child = ChildRole::start("media-job-at-exit", {dir.path()});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "began"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ended")) << "the process ended in the middle of a media job";
    EXPECT_FALSE(std::filesystem::exists(dir / "queued")) << "a job started while the process was exiting";
}

}  // namespace
}  // namespace vorn::test
