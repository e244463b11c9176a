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
    EXPECT_EQ(TranscriptTailFile::read(dir / "t.jsonl", 1, 6000000, 4), "last\n");
    EXPECT_EQ(TranscriptTailFile::read(dir / "missing.jsonl", 300, 6000000, 1024), std::nullopt);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(TranscriptTailFile::read(dir / "pipe", 300, 6000000, 524288), "");
}

}  // namespace
}  // namespace vorn
