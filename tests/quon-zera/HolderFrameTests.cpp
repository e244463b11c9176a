#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "quon-zera/HolderFrame.h"

namespace {

using quon::HolderFrame;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes frame(std::uint8_t kind, std::string_view payload) {
    const auto header = quon::encode_frame_header(kind, static_cast<std::uint32_t>(payload.size()));
    Bytes out(header.size() + payload.size());
    std::copy(header.begin(), header.end(), out.begin());
    std::copy(payload.begin(), payload.end(), out.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return out;
}

constexpr std::uint32_t kNoBound = 0xFFFFFFFF;

TEST(HolderFrame, EncodesJsonFrameByteExact) {
    nlohmann::json value = nlohmann::json::object();
    value["b"] = 1;
    value["a"] = "x";
    const Bytes expected = {'j', 0x00, 0x00, 0x00, 0x0F, '{', '"', 'a', '"', ':', '"', 'x', '"',
                            ',', '"', 'b', '"', ':', '1', '}'};
    EXPECT_EQ(quon::encode_json_frame(value), expected);
}

TEST(HolderFrame, EncodesNonFiniteAsNullAndUnwritableAsEmptyObject) {
    EXPECT_EQ(quon::encode_json_frame({{"x", std::nan("")}}), frame('j', R"({"x":null})"));
    EXPECT_EQ(quon::encode_json_frame(nlohmann::json::binary({1})), frame('j', "{}"));
    EXPECT_EQ(quon::encode_json_frame("s"), frame('j', R"("s")"));
}

TEST(HolderFrame, HeaderIsBigEndian) {
    const auto header = quon::encode_frame_header('o', 0x01020304);
    EXPECT_EQ(Bytes(header.begin(), header.end()), (Bytes{'o', 1, 2, 3, 4}));
}

TEST(HolderFrame, DecodesWholeAndPartialFrames) {
    Bytes pending;
    // Fewer than five bytes: nothing yet, everything kept.
    auto got = quon::decode_frames(pending, Bytes{'j', 0, 0}, kNoBound);
    EXPECT_TRUE(got.frames.empty());
    EXPECT_EQ(pending.size(), 3u);
    pending.clear();

    // A header announcing more than has arrived stays buffered; the last byte completes exactly it.
    const Bytes hello = frame('o', "hello");
    got = quon::decode_frames(pending, std::span(hello).first(7), kNoBound);
    EXPECT_TRUE(got.frames.empty());
    EXPECT_EQ(pending.size(), 7u);
    got = quon::decode_frames(pending, std::span(hello).subspan(7), kNoBound);
    ASSERT_EQ(got.frames.size(), 1u);
    EXPECT_EQ(got.frames[0], (HolderFrame{'o', bytes("hello")}));
    EXPECT_TRUE(pending.empty());

    // Three whole frames and the first three bytes of a fourth in one chunk; an empty payload and a
    // kind outside the defined four pass through like any other.
    Bytes chunk;
    for (const auto& part : {frame('e', ""), frame('i', "ls\r"), frame('Z', "?"), frame('j', "{}")})
        chunk.insert(chunk.end(), part.begin(), part.end());
    chunk.resize(chunk.size() - 4);
    got = quon::decode_frames(pending, chunk, kNoBound);
    ASSERT_EQ(got.frames.size(), 3u);
    EXPECT_EQ(got.frames[0], (HolderFrame{'e', {}}));
    EXPECT_EQ(got.frames[1], (HolderFrame{'i', bytes("ls\r")}));
    EXPECT_EQ(got.frames[2], (HolderFrame{'Z', bytes("?")}));
    EXPECT_EQ(pending, (Bytes{'j', 0, 0}));
    EXPECT_FALSE(got.too_long);
}

TEST(HolderFrame, DecodesOneByteAtATime) {
    Bytes stream = frame('j', R"({"op":"x"})");
    const Bytes second = frame('o', "out");
    stream.insert(stream.end(), second.begin(), second.end());
    Bytes pending;
    std::vector<std::pair<std::size_t, HolderFrame>> seen;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const auto got = quon::decode_frames(pending, std::span(stream).subspan(i, 1), kNoBound);
        for (const auto& f : got.frames) seen.emplace_back(i, f);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 14u);  // the call delivering the first frame's last byte
    EXPECT_EQ(seen[0].second, (HolderFrame{'j', bytes(R"({"op":"x"})")}));
    EXPECT_EQ(seen[1].first, stream.size() - 1);
    EXPECT_TRUE(pending.empty());
}

TEST(HolderFrame, ReportsFramesLongerThanTheBoundWithoutBufferingThem) {
    Bytes pending;
    Bytes chunk = frame('i', "ok");
    const auto header = quon::encode_frame_header('i', 0xFFFFFFFF);
    chunk.insert(chunk.end(), header.begin(), header.end());
    chunk.push_back('x');
    const auto got = quon::decode_frames(pending, chunk, 1024);
    ASSERT_EQ(got.frames.size(), 1u);
    EXPECT_EQ(got.frames[0], (HolderFrame{'i', bytes("ok")}));
    ASSERT_TRUE(got.too_long);
    EXPECT_EQ(*got.too_long, (quon::FrameTooLong{'i', 0xFFFFFFFF, 1024}));
    EXPECT_EQ(pending.size(), 6u);  // the header and the one byte that arrived, nothing reserved
    EXPECT_LT(pending.capacity(), 1024u);
    // Whatever the peer sends next is not kept, and the refusal is reported again.
    const auto again = quon::decode_frames(pending, Bytes(4096, 'y'), 1024);
    EXPECT_TRUE(again.frames.empty());
    EXPECT_EQ(again.too_long, got.too_long);
    EXPECT_EQ(pending.size(), 6u);

    // A payload of exactly the bound is accepted.
    pending.clear();
    const Bytes exact = frame('o', std::string(1024, 'a'));
    const auto ok = quon::decode_frames(pending, exact, 1024);
    EXPECT_EQ(ok.frames.size(), 1u);
    EXPECT_FALSE(ok.too_long);
}

}  // namespace
