// A movie's first video track size from its box tree: the track header's size turned by its matrix,
// the audio track before it skipped, version 1 headers and 64-bit box sizes read, and malformed trees
// giving none.
#include <gtest/gtest.h>

#include "VornCore/messages/MovieTrackSize.h"
#include "support/MovieBoxes.h"

namespace vorn {
namespace {

using namespace test::movie;
using MediaRules::Size;

TEST(MessagesMediaTrackSize, ReadsTheFirstVideoTrackTurnedByItsMatrix) {
    const std::string audio = trak(tkhd(0, 0), "soun");
    std::string version2 = tkhd(1920, 1080);
    // Four bytes of size and four of type come first, so index 8 is the header's version byte.
    version2[8] = '\x02';
    // After the version, tkhd takes the matrix as a, b, c, d. For 0, 1, -1, 0 the width becomes |0
    // * 1920 - 1 * 1080| = 1080 and the height |1 * 1920 + 0 * 1080| = 1920. In the case of a box
    // claiming 4 bytes, less than its 8-byte header, the walk ends there and the good track behind
    // it is not used.
    struct Case {
        const char* name;
        std::string moov;
        std::optional<Size> size;
    } cases[] = {
        {"landscape", trak(tkhd(1920, 1080), "vide"), Size{1920, 1080}},
        {"recorded sideways: a quarter turn swaps the sides", trak(tkhd(1920, 1080, 0, 0, 1, -1, 0), "vide"), Size{1080, 1920}},
        {"a half turn keeps them", trak(tkhd(640, 480, 0, -1, 0, 0, -1), "vide"), Size{640, 480}},
        {"version 1 header", trak(tkhd(1280, 720, 1), "vide"), Size{1280, 720}},
        {"audio first", audio + trak(tkhd(720, 1280), "vide"), Size{720, 1280}},
        {"64-bit track box", largeBox("trak", tkhd(320, 240) + box("mdia", hdlr("vide"))), Size{320, 240}},
        {"fractional size rounds", trak(tkhd(853.5, 480), "vide"), Size{854, 480}},
        {"only audio", audio, std::nullopt},
        {"a video track without a size", trak(tkhd(0, 0), "vide"), std::nullopt},
        {"an empty box", "", std::nullopt},
        {"a track box longer than the movie box", trak(tkhd(1920, 1080), "vide").substr(0, 60), std::nullopt},
        {"a track header cut short", box("trak", box("tkhd", std::string(30, '\0')) + box("mdia", hdlr("vide"))), std::nullopt},
        {"a box claiming less than its header", be32(4) + "trak" + trak(tkhd(10, 10), "vide"), std::nullopt},
        {"an unknown header version", trak(version2, "vide"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MovieTrackSize::videoSize(c.moov), c.size) << c.name;
}

TEST(MessagesMediaTrackSize, BoxHeadersKeepToTheirContainer) {
    // remaining is what the container has left and may exceed the bytes at hand, so a header can
    // be judged without its content. A 10-byte body plus 8 makes 18, which fits 18 but not 17. A
    // size field of 1 announces a 64-bit size after the type, making the header 16 bytes long.
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t remaining;
        // Both are set or both are empty; the loop checks only size before it dereferences
        // headerSize.
        std::optional<std::uint64_t> size, headerSize;
    } cases[] = {
        {"plain", box("moov", std::string(10, 'x')), 18, 18, 8},
        {"64-bit size", largeBox("mdat", std::string(4, 'x')), 20, 20, 16},
        {"size 0 runs to the container's end", be32(0) + "mdat", 1000, 1000, 8},
        {"larger than its container", box("moov", std::string(10, 'x')), 17, std::nullopt, std::nullopt},
        {"cut before the type", be32(8) + "mo", 100, std::nullopt, std::nullopt},
        {"64-bit size cut short", be32(1) + "mdat" + be32(0), 100, std::nullopt, std::nullopt},
        {"smaller than a header", be32(7) + "free", 100, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // From here on box is the parsed header and hides the box() helper used in the table.
        auto box = MovieTrackSize::header(c.bytes, c.remaining);
        // An ASSERT, since reading the fields needs both sides to agree that there is a header.
        ASSERT_EQ(box.has_value(), c.size.has_value()) << c.name;
        // A refusal that was expected has no fields to compare.
        if (!box) continue;
        EXPECT_EQ(box->size, *c.size) << c.name;
        EXPECT_EQ(box->headerSize, *c.headerSize) << c.name;
    }
}

}  // namespace
}  // namespace vorn
