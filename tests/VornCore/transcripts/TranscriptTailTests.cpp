/*
 * Exercises reading the end of a large transcript backwards in chunks until enough lines or bytes
 * are in hand. What was read is then tidied: a first line cut by the chunk border is dropped, long
 * embedded data is emptied in oversize lines, and invalid UTF-8 is replaced. Sources are reached
 * through the TailSource interface, so in-memory bytes and deliberately odd sources stand in for
 * files. The last tests call elide() directly with tiny limits, which keeps its string scanning
 * visible.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/transcripts/TranscriptTail.h"
#include "TranscriptFixtures.h"

namespace vorn {
namespace {

// The arguments after the bytes are the wanted number of lines, the byte limit and the chunk size,
// in that order.
std::string tail(std::string_view bytes, std::int64_t minLines, std::uint64_t maxBytes, std::uint64_t chunk) {
    return TranscriptTail::read(TailBytes(bytes), minLines, maxBytes, chunk);
}

// A source whose size cannot be told (a FIFO or a device), or one cut short after it was measured.
struct OddSource : TailSource {
    // Left unset, this makes the size unknown; set larger than the bytes held, it acts as a file
    // that shrank after being measured.
    std::optional<std::uint64_t> told;
    std::string bytes;
    std::optional<std::uint64_t> size() const override { return told; }
    std::size_t readInto(std::uint64_t offset, std::size_t length, char* into) const override {
        return TailBytes(bytes).readInto(offset, length, into);
    }
};

// Each line is its index padded to nine digits plus a line feed, so sizes and positions follow
// from line numbers. This holds for indexes of up to nine digits.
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
    EXPECT_EQ(tail("first\nsecond\nlast", 300, 6000000, 524288), "first\nsecond\nlast");
    EXPECT_EQ(tail("a\nb\n", 300, 6000000, 524288), "a\nb\n");
}

TEST(TranscriptTail, ReadsBackwardsInChunksUntilEnoughLines) {
    const std::string file = tenByteLines(100000);
    // Two chunks hold 2,048 bytes and 205 line feeds, too few for 300, so a third is read. Its
    // 3,072 bytes are 307 whole lines and the last 2 bytes of an earlier one; 100,000 minus 307
    // makes 99693 the first line kept.
    auto text = tail(file, 300, 6000000, 1024);
    // Three chunks: 3,072 bytes, 308 line feeds; the cut first line is dropped.
    EXPECT_EQ(text.size(), 307u * 10);
    EXPECT_EQ(text.substr(0, 10), "000099693\n");
    EXPECT_EQ(text.substr(text.size() - 10), "000099999\n");
}

TEST(TranscriptTail, LimitsAndOddSources) {
    const std::string file = tenByteLines(50);
    // A zero limit, a negative line count and a zero chunk each give an empty result; a chunk of
    // zero could never make progress.
    EXPECT_EQ(tail(file, 300, 0, 1024), "");
    EXPECT_EQ(tail(file, -1, 6000000, 1024), "");
    EXPECT_EQ(tail(file, 300, 6000000, 0), "");
    EXPECT_EQ(tail("", 300, 6000000, 1024), "");
    OddSource fifo;
    fifo.bytes = file;
    EXPECT_EQ(TranscriptTail::read(fifo, 300, 6000000, 524288), "") << "a source of unknown size is not read";
    OddSource cut;
    // 30 bytes are announced and 10 exist, so the other 20 come back as zero bytes.
    cut.told = 30;
    cut.bytes = "aaaa\nbbbb\n";
    EXPECT_EQ(TranscriptTail::read(cut, 300, 6000000, 1024), std::string("aaaa\nbbbb\n") + std::string(20, '\0'))
        << "a file cut short under the reader reads as zeros, like a hole";
}

TEST(TranscriptTail, LastLineLongerThanMaxBytes) {
    std::string longLine = "{\"x\":\"" + std::string(5000, 'y') + "\"}";
    // The limit is reached after one chunk, which begins inside the long line. Dropping that cut
    // line up to its line feed leaves nothing.
    EXPECT_EQ(tail("{}\n" + longLine + "\n", 300, 1000, 1024), "");
    // With no line feed in the chunk there is no place to cut, so the raw bytes are returned. They
    // number 1,024, not 1,000, because whole chunks are read.
    EXPECT_EQ(tail("{}\n" + longLine, 300, 1000, 1024), longLine.substr(longLine.size() - 1024));
}

// Both limits are exclusive: a line of exactly 400,000 bytes is left alone, and so is a value of
// exactly 400,000. In the oversize line the two values of 400,001 are emptied at any depth, and
// "short" stays.
TEST(TranscriptTail, OversizeLinesHaveTheirLongDataEmptied) {
    const std::string big(400001, 'A');
    const std::string exact(400000, 'B');
    std::string oversize = "{\"data\":\"" + big + "\",\"x\":{\"data\":\"short\"},\"y\":{\"data\":\"" + big + "\"}}";
    std::string fits = std::string(400000 - 2, 'c');
    fits = "\"" + fits.substr(0) + "\"";
    ASSERT_EQ(fits.size(), 400000u);
    EXPECT_EQ(tail(fits + "\n" + oversize + "\n", 300, 6000000, 524288), fits + "\n{\"data\":\"\",\"x\":{\"data\":\"short\"},\"y\":{\"data\":\"\"}}\n");
    EXPECT_EQ(TranscriptTail::elide("{\"data\":\"" + exact + "\"}", 400000), "{\"data\":\"" + exact + "\"}");
}

// A Read tool's image result repeats the image under "toolUseResult"."file"."base64"; with each copy
// under the limit and the line over it, both copies go, so the line handed on stays under the limit.
TEST(TranscriptTail, ImageResultsLoseBothCopiesOfTheImage) {
    std::string row = test::fixture("read-image-row.jsonl");
    while (!row.empty() && row.back() == '\n') row.pop_back();
    const std::string image(300000, 'Q');
    // Puts the large image in at each marker. The loop ends because the inserted text contains no
    // marker itself.
    for (std::size_t at; (at = row.find("@IMAGE@")) != std::string::npos;) row.replace(at, 7, image);
    // Guards the setup: the test means nothing unless the line is over the limit.
    ASSERT_GT(row.size(), static_cast<std::size_t>(TranscriptTail::blobLimit));
    auto text = tail(row + "\n", 300, 6000000, 524288);
    EXPECT_LT(text.size(), 2000u);
    EXPECT_EQ(text.find('Q'), std::string::npos);
    // The shortened line must still be valid JSON that the stream reader understands, and it then
    // reports the image as omitted.
    auto items = AgentStream::itemsFromJSONL(text, 10);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].detail, "[image omitted]");
    EXPECT_TRUE(items[0].images.empty());
    // A long "base64" value alone is emptied like a long "data" value.
    EXPECT_EQ(TranscriptTail::elide(R"({"file":{"base64":"abcdef","type":"image/png"}})", 3),
              R"({"file":{"base64":"","type":"image/png"}})");
}

TEST(TranscriptTail, ElideSkipsEscapedQuotesAndKeepsUnterminatedValues) {
    // The escaped quote does not end the value; stopping there would leave "cdef" behind and break
    // the JSON.
    EXPECT_EQ(TranscriptTail::elide(R"({"data":"ab\"cdef","k":1})", 3), R"({"data":"","k":1})");
    // Here the two backslashes are an escaped backslash, so the quote after them does end the
    // value. Its raw length is 3, which is not over the limit.
    EXPECT_EQ(TranscriptTail::elide(R"({"data":"a\\","k":"v"})", 3), R"({"data":"a\\","k":"v"})");
    // Without a closing quote the extent of the value is unknown, so the text stays as it is.
    EXPECT_EQ(TranscriptTail::elide(R"({"data":"unterminated)", 3), R"({"data":"unterminated)");
    EXPECT_EQ(TranscriptTail::elide("no marker", 3), "no marker");
}

TEST(TranscriptTail, InvalidUtf8BecomesReplacementCharacters) {
    // The bad byte becomes U+FFFD, three bytes in UTF-8, and the rest of the line is kept.
    EXPECT_EQ(tail("ok\xff\n", 300, 6000000, 524288), "ok\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace vorn
