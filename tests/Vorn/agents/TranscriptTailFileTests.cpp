/*
 * Checks which text TranscriptTailFile returns from the end and the start of a small file, and
 * what it returns for a missing path or a FIFO.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Vorn/agents/TranscriptTailFile.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

TEST(TranscriptTailFile, ReadsTheEndOfARegularFileAndNeverWaitsOnAFifo) {
    test::TempDir dir;
    std::ofstream(dir / "t.jsonl", std::ios::binary) << "first\nsecond\nlast\n";
    // The last line takes five bytes with its newline, so the final argument of 4 does not limit
    // the length of the result.
    EXPECT_EQ(TranscriptTailFile::read(dir / "t.jsonl", 1, 6000000, 4), "last\n");
    EXPECT_EQ(TranscriptTailFile::read(dir / "missing.jsonl", 300, 6000000, 1024), std::nullopt);
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(TranscriptTailFile::read(dir / "pipe", 300, 6000000, 524288), "");
}

// The first whole lines, only for a file longer than what its tail read holds.
TEST(TranscriptTailFile, ReadsTheHeadOfAFileLongerThanItsTail) {
    test::TempDir dir;
    std::ofstream(dir / "t.jsonl", std::ios::binary) << "first\nsecond\nlast\n";  // 18 bytes
    // "first\nsecond\n" is 6 + 7 = 13 bytes, so a limit of 12 loses the second newline and only
    // the first line is whole.
    struct Case {
        std::uint64_t covered, maxBytes;
        std::string head;
    } cases[] = {
        {5, 13, "first\nsecond\n"},
        {5, 12, "first\n"},  // "second" cut: left out
        {5, 4, ""},
        {5, 100, "first\nsecond\nlast\n"},
        {18, 100, ""},  // the tail holds it all
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptTailFile::head(dir / "t.jsonl", c.covered, c.maxBytes), c.head) << c.covered << " " << c.maxBytes;
    EXPECT_EQ(TranscriptTailFile::head(dir / "missing.jsonl", 0, 100), "");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(TranscriptTailFile::head(dir / "pipe", 0, 100), "");
}

}  // namespace
}  // namespace vorn
