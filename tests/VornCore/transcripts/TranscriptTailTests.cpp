#include <gtest/gtest.h>

#include <sys/stat.h>

#include "VornCore/transcripts/TranscriptTail.h"
#include "support/TestSupport.h"
#include "TranscriptFixtures.h"

namespace vorn {
namespace {

using test::TempDir;
using test::writeFile;

std::string tenByteLines(int count) {
    std::string s;
    s.reserve(static_cast<std::size_t>(count) * 10);
    for (int i = 0; i < count; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%09d\n", i);
        s += line;
    }
    return s;
}

TEST(TranscriptTail, SmallFileIsReturnedWholeWithItsFirstLine) {
    TempDir dir;
    writeFile(dir / "t.jsonl", "first\nsecond\nlast");
    EXPECT_EQ(TranscriptTail::read(dir / "t.jsonl", 300, 6000000, 524288), "first\nsecond\nlast");
    writeFile(dir / "u.jsonl", "a\nb\n");
    EXPECT_EQ(TranscriptTail::read(dir / "u.jsonl", 300, 6000000, 524288), "a\nb\n");
}

TEST(TranscriptTail, ReadsBackwardsInChunksUntilEnoughLines) {
    TempDir dir;
    writeFile(dir / "t.jsonl", tenByteLines(100000));
    auto text = TranscriptTail::read(dir / "t.jsonl", 300, 6000000, 1024);
    ASSERT_TRUE(text);
    // Three chunks: 3,072 bytes, 308 line feeds; the cut first line is dropped.
    EXPECT_EQ(text->size(), 307u * 10);
    EXPECT_EQ(text->substr(0, 10), "000099693\n");
    EXPECT_EQ(text->substr(text->size() - 10), "000099999\n");
}

TEST(TranscriptTail, LimitsAndMissingFiles) {
    TempDir dir;
    writeFile(dir / "t.jsonl", tenByteLines(50));
    EXPECT_EQ(TranscriptTail::read(dir / "t.jsonl", 300, 0, 1024), "");
    EXPECT_EQ(TranscriptTail::read(dir / "t.jsonl", -1, 6000000, 1024), "");
    EXPECT_EQ(TranscriptTail::read(dir / "t.jsonl", 300, 6000000, 0), "");
    EXPECT_EQ(TranscriptTail::read(dir / "missing.jsonl", 300, 6000000, 1024), std::nullopt);
    writeFile(dir / "empty.jsonl", "");
    EXPECT_EQ(TranscriptTail::read(dir / "empty.jsonl", 300, 6000000, 1024), "");
}

TEST(TranscriptTail, LastLineLongerThanMaxBytes) {
    TempDir dir;
    std::string longLine = "{\"x\":\"" + std::string(5000, 'y') + "\"}";
    writeFile(dir / "ended.jsonl", "{}\n" + longLine + "\n");
    EXPECT_EQ(TranscriptTail::read(dir / "ended.jsonl", 300, 1000, 1024), "");
    writeFile(dir / "open.jsonl", "{}\n" + longLine);
    auto text = TranscriptTail::read(dir / "open.jsonl", 300, 1000, 1024);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, longLine.substr(longLine.size() - 1024));
}

TEST(TranscriptTail, FifoDoesNotBlock) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(TranscriptTail::read(dir / "pipe", 300, 6000000, 524288), "");
}

TEST(TranscriptTail, OversizeLinesHaveTheirLongDataEmptied) {
    TempDir dir;
    const std::string big(400001, 'A');
    const std::string exact(400000, 'B');
    std::string oversize = "{\"data\":\"" + big + "\",\"x\":{\"data\":\"short\"},\"y\":{\"data\":\"" + big + "\"}}";
    std::string fits = std::string(400000 - 2, 'c');
    fits = "\"" + fits.substr(0) + "\"";
    ASSERT_EQ(fits.size(), 400000u);
    writeFile(dir / "t.jsonl", fits + "\n" + oversize + "\n");
    auto text = TranscriptTail::read(dir / "t.jsonl", 300, 6000000, 524288);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, fits + "\n{\"data\":\"\",\"x\":{\"data\":\"short\"},\"y\":{\"data\":\"\"}}\n");
    EXPECT_EQ(TranscriptTail::elide("{\"data\":\"" + exact + "\"}", 400000), "{\"data\":\"" + exact + "\"}");
}

// A Read tool's image result repeats the image under "toolUseResult"."file"."base64"; with each copy
// under the limit and the line over it, both copies go, so the line handed on stays under the limit.
TEST(TranscriptTail, ImageResultsLoseBothCopiesOfTheImage) {
    TempDir dir;
    std::string row = test::fixture("read-image-row.jsonl");
    while (!row.empty() && row.back() == '\n') row.pop_back();
    const std::string image(300000, 'Q');
    for (std::size_t at; (at = row.find("@IMAGE@")) != std::string::npos;) row.replace(at, 7, image);
    ASSERT_GT(row.size(), static_cast<std::size_t>(TranscriptTail::blobLimit));
    writeFile(dir / "t.jsonl", row + "\n");
    auto text = TranscriptTail::read(dir / "t.jsonl", 300, 6000000, 524288);
    ASSERT_TRUE(text);
    EXPECT_LT(text->size(), 2000u);
    EXPECT_EQ(text->find('Q'), std::string::npos);
    auto items = AgentStream::itemsFromJSONL(*text, 10);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].detail, "[image omitted]");
    EXPECT_TRUE(items[0].images.empty());
    // A long "base64" value alone is emptied like a long "data" value.
    EXPECT_EQ(TranscriptTail::elide(R"({"file":{"base64":"abcdef","type":"image/png"}})", 3),
              R"({"file":{"base64":"","type":"image/png"}})");
}

TEST(TranscriptTail, ElideSkipsEscapedQuotesAndKeepsUnterminatedValues) {
    EXPECT_EQ(TranscriptTail::elide(R"({"data":"ab\"cdef","k":1})", 3), R"({"data":"","k":1})");
    EXPECT_EQ(TranscriptTail::elide(R"({"data":"a\\","k":"v"})", 3), R"({"data":"a\\","k":"v"})");
    EXPECT_EQ(TranscriptTail::elide(R"({"data":"unterminated)", 3), R"({"data":"unterminated)");
    EXPECT_EQ(TranscriptTail::elide("no marker", 3), "no marker");
}

TEST(TranscriptTail, InvalidUtf8BecomesReplacementCharacters) {
    TempDir dir;
    writeFile(dir / "t.jsonl", "ok\xff\n");
    EXPECT_EQ(TranscriptTail::read(dir / "t.jsonl", 300, 6000000, 524288), "ok\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace vorn
