/*
 * Checks the log's line format, escaping, rotation and sidecar files by writing real files under a
 * temporary HOME and reading them back. The log keeps state for the whole process, so
 * Log::resetForTesting runs before and after each test, and within one test to make the next line
 * open the file anew. Most rotation tests first fill a file to a chosen size, so that a few short
 * lines are enough to cross the cap.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct LogTest : ::testing::Test {
    // The order matters: HOME and both paths are taken from home, so it must be built first.
    test::TempDir home{"vorn-log"};
    test::ScopedEnv env{"HOME", home.path()};
    std::string logDir = home.path() + "/Library/Logs/Vorn";
    std::string logPath = logDir + "/vorn.log";
    void SetUp() override { Log::resetForTesting(); }
    void TearDown() override { Log::resetForTesting(); }
    // The marker tells a file that cannot be read from one that is empty.
    std::string contents(const std::string& path) { return readWholeFile(path).value_or("<missing>"); }
    // Replaces whatever is there with exactly size bytes. The folder must exist already, since a
    // failed open goes unnoticed here.
    void makeFile(const std::string& path, size_t size) {
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    }
    // Gives -1 for a missing file, so that absence differs from a size of 0.
    static off_t sizeOf(const std::string& path) {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
    }
};

TEST_F(LogTest, LinesCarryStampLevelAndMessage) {
    Log::info("hello");
    Log::warn("two\nlines");
    EXPECT_EQ(Log::url(), logPath);
    std::string text = contents(logPath);
    // "HH:mm:ss.SSS" in local time, then the level letter.
    auto stampAt = [&](size_t at) {
        // A 0 in the shape stands for any digit; the other characters must match exactly.
        const char* shape = "00:00:00.000";
        for (size_t i = 0; i < 12; ++i) {
            if (at + i >= text.size()) return false;
            char c = text[at + i];
            // The cast is needed because isdigit is undefined for negative values, which a plain
            // char can hold.
            if (shape[i] == '0' ? !isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
        }
        return true;
    };
    // The first line is 12 stamp characters plus 9, the second 12 plus 14, as its inner newline is
    // written as two characters: 47 in all. It is an ASSERT because substr below throws on a text
    // that is too short.
    ASSERT_EQ(text.size(), 13u + 8u + 13u + 13u);
    EXPECT_TRUE(stampAt(0)) << text;
    EXPECT_EQ(text.substr(12, 9), " I hello\n");
    EXPECT_TRUE(stampAt(21)) << text;
    EXPECT_EQ(text.substr(33), " W two\\nlines\n") << "one message, one line";
    struct stat st{};
    ASSERT_EQ(::stat(logPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the log is its owner's alone";
}

// Text from outside (a window title, an agent's words) cannot forge a line of the log.
TEST_F(LogTest, AMessageCannotForgeALine) {
    Log::info("title: report\r\n12:00:00.000 W ax: observers re-armed\x1b[2J");
    const std::string text = contents(logPath);
    // The one newline is the line's own end; the carriage return, newline and escape character of
    // the message are written out as visible text.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(" I title: report\\r\\n12:00:00.000 W ax: observers re-armed\\x1b[2J\n"), std::string::npos) << text;
}

TEST_F(LogTest, StandardErrorNamesEachLineItsLevel) {
    // Set before the first line is logged. Lines on standard error carry the level as a word and
    // no time stamp.
    test::ScopedEnv foreground("VORN_LOG_STDERR", "1");
    ::testing::internal::CaptureStderr();
    Log::info("hello");
    Log::warn("font missing");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vorn[info] hello\nvorn[warning] font missing\n");
}

TEST_F(LogTest, FileAtTheCapIsKeptOneByteMoreIsRotatedOnOpen) {
    ASSERT_TRUE(Paths::makeDirectories(logDir));
    // The test on opening is strictly greater than the cap, so a file of exactly that size is kept
    // and the new line takes it over.
    makeFile(logPath, Log::kLogCap);
    Log::info("at cap");
    EXPECT_EQ(sizeOf(logPath + ".1"), -1);
    EXPECT_GT(sizeOf(logPath), Log::kLogCap);

    // Without the reset the log would carry on with the file it has open and skip the size test
    // made on opening.
    Log::resetForTesting();
    makeFile(logPath, Log::kLogCap + 1);
    makeFile(logPath + ".1", 10);  // an older rotated copy is replaced
    Log::info("fresh");
    EXPECT_EQ(sizeOf(logPath + ".1"), Log::kLogCap + 1);
    EXPECT_NE(contents(logPath).find(" I fresh\n"), std::string::npos);
    EXPECT_LT(sizeOf(logPath), 100);
}

TEST_F(LogTest, Every256thLineTestsTheSizeAndStartsAFreshFile) {
    ASSERT_TRUE(Paths::makeDirectories(logDir));
    // Small enough to pass the test on opening. Each line takes at least 22 bytes, so the fifth
    // already crosses the cap, yet nothing rotates until the 256th.
    makeFile(logPath, Log::kLogCap - 100);
    for (int i = 1; i <= 255; ++i) Log::info("line " + std::to_string(i));
    EXPECT_EQ(sizeOf(logPath + ".1"), -1) << "no size test before the 256th line";
    Log::info("line 256");
    ASSERT_GT(sizeOf(logPath + ".1"), Log::kLogCap);
    std::string fresh = contents(logPath);
    EXPECT_NE(fresh.find(" I line 256\n"), std::string::npos);
    EXPECT_EQ(fresh.find("line 255"), std::string::npos) << "the 256th line is the first of the new file";
}

TEST_F(LogTest, WritingPastFiveMiBLeavesExactlyOneRotatedCopy) {
    // Each line comes to 1016 bytes: 12 of stamp, 3 for the level and its spaces, 1000 of message
    // and the newline.
    std::string msg(1000, 'm');
    for (int i = 0; i < 12000; ++i) Log::info(msg);  // about 12 MB: rotates twice
    EXPECT_GT(sizeOf(logPath + ".1"), Log::kLogCap);
    // The second rotation must replace the first copy, not rename it or number a further one.
    EXPECT_EQ(sizeOf(logPath + ".1.1"), -1);
    EXPECT_EQ(sizeOf(logPath + ".2"), -1);
    // Up to 256 lines can go in between two size tests, so the file may pass the cap by that much;
    // 1020 rounds the line length up.
    EXPECT_LE(sizeOf(logPath), Log::kLogCap + 256 * 1020);
}

TEST_F(LogTest, SidecarsAppendVerbatimAndRotatePastOneMiB) {
    Log::info("make the folder");
    std::string wake = logDir + "/wake.jsonl";
    Log::appendSidecar("wake.jsonl", "{\"a\":1}\n");
    EXPECT_EQ(contents(wake), "{\"a\":1}\n");
    // No newline is added: the caller supplies its own line ends.
    Log::appendSidecar("wake.jsonl", "{\"b\":2}");
    EXPECT_EQ(contents(wake), "{\"a\":1}\n{\"b\":2}");
    makeFile(wake, Log::kSidecarCap + 1);
    // A sidecar's size is tested on this very append, with no reset and no count of lines to wait
    // for.
    Log::appendSidecar("wake.jsonl", "new");
    EXPECT_EQ(sizeOf(wake + ".1"), Log::kSidecarCap + 1);
    EXPECT_EQ(contents(wake), "new");
}

TEST_F(LogTest, UnwritableFolderNeverFailsTheCaller) {
    // A plain file where the Library folder should be: nothing under it can be created.
    std::ofstream(home.path() + "/Library") << "not a folder";
    Log::info("still returns");
    Log::warn("still returns");
    Log::appendSidecar("wake.jsonl", "x");
    // Reaching this check is half of the test, as the three calls had to return; the other half is
    // that no log file came into being.
    EXPECT_EQ(sizeOf(logPath), -1);
}

}  // namespace
}  // namespace vorn
