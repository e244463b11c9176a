// A kernel file kept open is read afresh from its start each time; a file anywhere else is opened
// again for each read, so one replaced between reads is never read stale; what cannot be read is
// refused without blocking.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <charconv>
#include <cstdio>

#include "Platform/system/KernelFile.h"
#include "support/FixtureTree.h"

extern char** environ;

namespace vorn::test {
namespace {

// The "rchar" figure of /proc/<self>/io: bytes this process has read, our own reads of it included.
uint64_t bytesRead(const std::string& io) {
    const size_t at = io.find("rchar: ");
    uint64_t value = 0;
    if (at != std::string::npos) std::from_chars(io.data() + at + 7, io.data() + io.size(), value);
    return value;
}

TEST(KernelFile, AKeptProcFileIsMadeAfreshOnEveryRead) {
    KernelFile io("/proc/self/io");
    std::string first, second;
    ASSERT_TRUE(io.read(first));
    EXPECT_TRUE(io.kept());
    ASSERT_TRUE(io.read(second));
    EXPECT_GT(bytesRead(second), bytesRead(first)) << "the second read is the kernel's new text, not the first again";

    // A text longer than one read's worth comes whole, and a cap stops it.
    KernelFile maps("/proc/self/maps");
    std::string all, capped;
    ASSERT_TRUE(maps.read(all));
    ASSERT_GT(all.size(), 4096u);
    EXPECT_EQ(all.back(), '\n');
    ASSERT_TRUE(maps.read(capped, 5000));
    EXPECT_EQ(capped.size(), 5000u);
    const std::string firstLine = all.substr(0, all.find('\n') + 1);
    EXPECT_EQ(capped.substr(0, firstLine.size()), firstLine);
}

TEST(KernelFile, OtherFilesAreOpenedAgainAndBadPathsRefused) {
    FixtureTree t;
    t.write("proc/stat", "cpu0 1 2 3 4\n");
    KernelFile stat(t.root() + "/proc/stat");
    std::string text = "left over";
    ASSERT_TRUE(stat.read(text));
    EXPECT_EQ(text, "cpu0 1 2 3 4\n");
    EXPECT_FALSE(stat.kept());
    // Replaced by a rename, as a fixture or an editor does: the new file is read.
    t.write("proc/stat.new", "cpu0 5 6 7 8\n");
    ASSERT_EQ(std::rename((t.root() + "/proc/stat.new").c_str(), (t.root() + "/proc/stat").c_str()), 0);
    ASSERT_TRUE(stat.read(text));
    EXPECT_EQ(text, "cpu0 5 6 7 8\n");

    ASSERT_EQ(::mkfifo((t.root() + "/fifo").c_str(), 0600), 0);
    for (const std::string relative : {"missing", "proc", "fifo"}) {
        KernelFile bad(t.root() + "/" + relative);
        text = "left over";
        EXPECT_FALSE(bad.read(text)) << relative;
        EXPECT_TRUE(text.empty()) << relative;
        EXPECT_FALSE(bad.kept()) << relative;
    }
}

// A process's file kept open fails once the process is gone, rather than reading what it last said.
TEST(KernelFile, AKeptFileOfAProcessThatEndedIsRefused) {
    pid_t child = 0;
    const char* argv[] = {"sleep", "30", nullptr};
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    KernelFile stat("/proc/" + std::to_string(child) + "/stat");
    std::string text;
    EXPECT_TRUE(stat.read(text));
    EXPECT_TRUE(stat.kept());
    EXPECT_EQ(text.rfind(std::to_string(child) + " (sleep)", 0), 0u) << text;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(stat.read(text));
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace vorn::test
