/*
 * Checks the byte framing shared with the holder in both directions: building frames and cutting a
 * stream back into them. A frame is one kind byte, a four-byte big-endian payload length and the
 * payload. The decoder buffers what it has not yet been able to return, so the chunks of one
 * stream must go to one decoder in order. A length above the cap sets a lasting fault, after which
 * that decoder returns nothing more.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "VornCore/agents/TermZera.h"

namespace vorn {
namespace {

using TermZera::Decoder;
using TermZera::Frame;

// Copies the characters without a terminating zero, so sizes match payload lengths exactly.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Joins frames and fragments into one stream, the way they may arrive from a single read.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(TermZeraFrame, HeaderIsKindThenBigEndianLength) {
    EXPECT_EQ(TermZera::frame('i', Bytes{0x61}), (Bytes{0x69, 0x00, 0x00, 0x00, 0x01, 0x61}));
    // The size 0x010203 puts a different value in each of the low three length bytes, so a swapped
    // byte order cannot pass.
    Bytes big(0x010203, 'x');
    Bytes f = TermZera::frame('o', big);
    ASSERT_EQ(f.size(), big.size() + 5);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 5), (Bytes{'o', 0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(TermZera::frame('e', ""), (Bytes{'e', 0, 0, 0, 0}));
}

TEST(TermZeraJson, CompactSortedAndNeverInvalid) {
    struct Case {
        const char* name;
        nlohmann::json value;
        std::string payload;
    };
    nlohmann::json withDiscarded = {{"op", "x"}};
    // A discarded value is what a failed parse leaves behind. The library would write it as text
    // that is not JSON, so the whole object must give way to "{}".
    withDiscarded["bad"] = nlohmann::json(nlohmann::json::value_t::discarded);
    // 0xC3 opens a two-byte character, but "!" cannot continue it, so that one byte is replaced
    // and the "!" survives. A top-level array also becomes "{}": the receiver can count on an
    // object.
    const Case cases[] = {
        {"empty object", nlohmann::json::object(), "{}"},
        {"keys sorted, no blanks", {{"op", "attach"}, {"id", "0c1d2e3f"}}, R"({"id":"0c1d2e3f","op":"attach"})"},
        {"nested objects sorted too", {{"z", {{"b", 1}, {"a", 2}}}, {"a", nlohmann::json::array({1, "x"})}},
         R"({"a":[1,"x"],"z":{"a":2,"b":1}})"},
        {"invalid UTF-8 becomes U+FFFD", {{"op", "say"}, {"text", std::string("caf\xC3", 4) + "!"}},
         "{\"op\":\"say\",\"text\":\"caf\xEF\xBF\xBD!\"}"},
        {"not an object", nlohmann::json::array({1, 2}), "{}"},
        {"unwritable value", withDiscarded, "{}"},
    };
    for (const auto& c : cases) {
        Bytes f = TermZera::json(c.value);
        ASSERT_GE(f.size(), 5u) << c.name;
        EXPECT_EQ(f[0], 'j') << c.name;
        EXPECT_EQ(text(Bytes(f.begin() + 5, f.end())), c.payload) << c.name;
        // Sends the frame back through the decoder to prove that the header's length matches the
        // payload and that the payload parses.
        Decoder d;
        auto frames = d.push(f);
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_FALSE(nlohmann::json::parse(text(frames[0].payload), nullptr, false).is_discarded()) << c.name;
    }
    // Five header bytes plus the two of "{}".
    EXPECT_EQ(TermZera::json(nlohmann::json::object()).size(), 7u);
}

TEST(TermZeraDecoder, WholeFramesInOneChunkComeOutInOrder) {
    Bytes stream = concat({TermZera::frame('o', "hello"), TermZera::frame('j', "{}"), TermZera::frame('x', "")});
    Decoder d;
    auto frames = d.push(stream);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], (Frame{'o', bytes("hello")}));
    EXPECT_EQ(frames[1], (Frame{'j', bytes("{}")}));
    EXPECT_EQ(frames[2], (Frame{'x', {}}));  // kinds nobody handles are still returned
    EXPECT_TRUE(d.buffered().empty());
    EXPECT_TRUE(d.push(Bytes{}).empty());
    // An empty push is not an error and leaves the decoder usable.
    EXPECT_FALSE(d.fault());
}

TEST(TermZeraDecoder, EverySplitOfTheStreamGivesTheSameFrames) {
    Bytes stream = concat({TermZera::frame('e', R"({"type":"turn_complete"})"), TermZera::frame('o', "ab"),
                           TermZera::frame('j', "")});
    Decoder whole;
    auto expected = whole.push(stream);
    ASSERT_EQ(expected.size(), 3u);
    // Cuts the 41-byte stream at every pair of positions, including equal ones and both ends, so
    // headers and payloads are split everywhere and some pieces are empty. That makes 903 runs,
    // each with its own decoder so that no bytes carry over.
    for (size_t a = 0; a <= stream.size(); ++a) {
        for (size_t b = a; b <= stream.size(); ++b) {
            Decoder d;
            std::vector<Frame> got;
            for (auto [from, to] : {std::pair{size_t(0), a}, std::pair{a, b}, std::pair{b, stream.size()}}) {
                auto part = d.push(stream.data() + from, to - from);
                got.insert(got.end(), part.begin(), part.end());
            }
            // ASSERT stops at the first bad split, since one mistake would otherwise fail hundreds
            // of times.
            ASSERT_EQ(got, expected) << "split at " << a << " and " << b;
            EXPECT_TRUE(d.buffered().empty());
        }
    }
}

TEST(TermZeraDecoder, FrameIsReturnedOnlyByThePushThatCompletesIt) {
    Bytes f = TermZera::frame('o', "payload");
    Decoder d;
    EXPECT_TRUE(d.push(f.data(), 3).empty());  // inside the header
    EXPECT_TRUE(d.push(f.data() + 3, 4).empty());  // inside the payload
    // The first 7 of the 12 bytes held the whole header and two payload bytes; the last five
    // complete the frame.
    auto frames = d.push(f.data() + 7, f.size() - 7);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(text(frames[0].payload), "payload");
}

// The holder's decoder follows the same steps; these are its cases.
TEST(TermZeraDecoder, HolderTable) {
    Bytes a = TermZera::frame('j', "{}"), b = TermZera::frame('o', "xyz"), c = TermZera::frame('e', "{\"v\":1}"),
          d = TermZera::frame('i', "12345");
    {
        Decoder dec;
        EXPECT_TRUE(dec.push(d.data(), 4).empty());  // fewer than five bytes
        EXPECT_EQ(dec.buffered().size(), 4u);
    }
    {
        Decoder dec;
        // Three whole frames and a torn fourth in one push: the whole ones come out at once and
        // exactly the three leftover bytes stay buffered.
        auto frames = dec.push(concat({a, b, c, Bytes(d.begin(), d.begin() + 3)}));
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[2].type, 'e');
        EXPECT_EQ(dec.buffered(), Bytes(d.begin(), d.begin() + 3));
    }
    {
        Decoder dec;
        // One byte at a time, the first seven bytes return nothing; the eighth, pushed below,
        // releases the frame.
        for (size_t i = 0; i + 1 < b.size(); ++i) EXPECT_TRUE(dec.push(&b[i], 1).empty()) << i;
        EXPECT_EQ(dec.push(&b.back(), 1), std::vector<Frame>{(Frame{'o', bytes("xyz")})});
    }
    {
        Decoder dec;
        // A zero-length payload is a complete frame and must not stop the loop before the next
        // one.
        auto frames = dec.push(concat({TermZera::frame('o', ""), b}));
        EXPECT_EQ(frames, (std::vector<Frame>{{'o', {}}, {'o', bytes("xyz")}}));
    }
    // The payload {"a":"x","b":1} is 15 bytes long, hence 0x0F in the header.
    EXPECT_EQ(TermZera::json({{"b", 1}, {"a", "x"}}), concat({Bytes{'j', 0, 0, 0, 0x0F}, bytes(R"({"a":"x","b":1})")}));
    // JSON has no infinity, so the number is written as null; substr(5) skips the header.
    EXPECT_EQ(text(TermZera::json({{"n", std::numeric_limits<double>::infinity()}})).substr(5), R"({"n":null})");
}

TEST(TermZeraDecoder, LengthBeyondTheCapMarksTheStreamCorrupt) {
    Decoder d;
    Bytes good = TermZera::frame('o', "ok");
    // The length 0xFFFFFFFF is above the cap. Waiting for that many bytes would hold the stream
    // and grow the buffer, so the header is rejected as soon as it is read.
    Bytes stream = concat({good, Bytes{'o', 0xFF, 0xFF, 0xFF, 0xFF}, bytes("tail")});
    auto frames = d.push(stream);
    ASSERT_EQ(frames.size(), 1u);  // the frames before the bad header still come out
    ASSERT_TRUE(d.fault());
    EXPECT_NE(d.fault()->find("holder stream corrupt"), std::string::npos);
    EXPECT_TRUE(d.buffered().empty());  // nothing more is held
    EXPECT_TRUE(d.push(good).empty());  // and nothing more is read
}

TEST(TermZeraDecoder, LengthAtTheCapIsStillAwaited) {
    Decoder d;
    uint32_t n = TermZera::kMaxPayload;
    // Builds the header by hand, so no payload of the maximum size has to be allocated. A length
    // equal to the cap is valid, and the decoder just waits with the five bytes buffered.
    Bytes header{'o', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    EXPECT_TRUE(d.push(header).empty());
    EXPECT_FALSE(d.fault());
    EXPECT_EQ(d.buffered().size(), 5u);
}

}  // namespace
}  // namespace vorn
