#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/FrameBytes.h"
#include "quon-zera/FrameDecoder.h"

namespace {

using quon::FrameDecoder;
using quon::HolderFrame;
using quon::test::Bytes;
using quon::test::frame;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

constexpr std::uint32_t kNoBound = 0xFFFFFFFF;

TEST(FrameDecoder, DecodesWholeAndPartialFrames) {
    {
        // Fewer than five bytes: nothing yet, everything kept.
        FrameDecoder decoder(kNoBound);
        auto got = decoder.feed(Bytes{'j', 0, 0});
        EXPECT_TRUE(got.frames.empty());
        EXPECT_EQ(decoder.pending(), (Bytes{'j', 0, 0}));
        EXPECT_TRUE(decoder.mid_frame());
    }
    FrameDecoder decoder(kNoBound);
    // A header announcing more than has arrived stays buffered; the last byte completes exactly it.
    const Bytes hello = frame('o', "hello");
    auto got = decoder.feed(std::span(hello).first(7));
    EXPECT_TRUE(got.frames.empty());
    EXPECT_EQ(decoder.pending(), Bytes(hello.begin(), hello.begin() + 7));
    got = decoder.feed(std::span(hello).subspan(7));
    ASSERT_EQ(got.frames.size(), 1u);
    EXPECT_EQ(got.frames[0].owned(), (HolderFrame{'o', bytes("hello")}));
    EXPECT_TRUE(decoder.pending().empty());
    EXPECT_FALSE(decoder.mid_frame());

    // Three whole frames and the first three bytes of a fourth in one chunk; an empty payload and a
    // kind outside the defined four pass through like any other.
    Bytes chunk;
    for (const auto& part : {frame('e', ""), frame('i', "ls\r"), frame('Z', "?"), frame('j', "{}")})
        chunk.insert(chunk.end(), part.begin(), part.end());
    chunk.resize(chunk.size() - 4);
    got = decoder.feed(chunk);
    ASSERT_EQ(got.frames.size(), 3u);
    EXPECT_EQ(got.frames[0].owned(), (HolderFrame{'e', {}}));
    EXPECT_EQ(got.frames[1].owned(), (HolderFrame{'i', bytes("ls\r")}));
    EXPECT_EQ(got.frames[2].owned(), (HolderFrame{'Z', bytes("?")}));
    EXPECT_EQ(decoder.pending(), (Bytes{'j', 0, 0}));
    EXPECT_FALSE(got.too_long);
}

TEST(FrameDecoder, DecodesOneByteAtATime) {
    Bytes stream = frame('j', R"({"op":"x"})");
    const Bytes second = frame('o', "out");
    stream.insert(stream.end(), second.begin(), second.end());
    FrameDecoder decoder(kNoBound);
    std::vector<std::pair<std::size_t, HolderFrame>> seen;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const auto got = decoder.feed(std::span(stream).subspan(i, 1));
        for (const auto& f : got.frames) seen.emplace_back(i, f.owned());
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 14u);  // the call delivering the first frame's last byte
    EXPECT_EQ(seen[0].second, (HolderFrame{'j', bytes(R"({"op":"x"})")}));
    EXPECT_EQ(seen[1].first, stream.size() - 1);
    EXPECT_TRUE(decoder.pending().empty());
}

TEST(FrameDecoder, LargeFrameInSmallPiecesComesOutWholeAndCountsItsReservation) {
    // Piece sizes that split the header, and that run from the middle of the large payload past its
    // end into the next frame.
    std::string payload(300000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    Bytes stream = frame('o', payload);
    const Bytes next = frame('e', "x");
    stream.insert(stream.end(), next.begin(), next.end());
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, std::size_t{150000}}) {
        SCOPED_TRACE(piece);
        FrameDecoder decoder(1u << 20);
        std::vector<HolderFrame> frames;
        std::size_t most_held = 0;
        for (std::size_t pos = 0; pos < stream.size(); pos += piece) {
            auto got = decoder.feed(std::span(stream).subspan(pos, std::min(piece, stream.size() - pos)));
            for (const auto& f : got.frames) frames.push_back(f.owned());
            most_held = std::max(most_held, decoder.held());
        }
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], (HolderFrame{'o', bytes(payload)}));
        EXPECT_EQ(frames[1], (HolderFrame{'e', bytes("x")}));
        // While the large frame was arriving, the decoder accounted for all of it.
        EXPECT_EQ(most_held, payload.size() + quon::kFrameHeaderSize);
        EXPECT_EQ(decoder.held(), 0u);
    }
}

// Frames are handed out as views: one whole in the chunk points into the chunk, one that came in
// pieces into the decoder, and that one stays intact while a later frame of the same chunk begins
// its own buffer (of the same size, so a freed buffer would be handed to it and overwritten).
TEST(FrameDecoder, FramesBorrowTheChunkOrTheDecodersOwnBufferUntilTheNextCall) {
    const std::string first(64, 'a');
    const std::string next(64, 'c');
    // Built before decoding, so that no allocation of the checks can refill a freed buffer.
    const HolderFrame expected{'o', bytes(first)};
    Bytes stream = frame('o', first);
    for (const auto& part : {frame('i', "b"), frame('e', next)}) stream.insert(stream.end(), part.begin(), part.end());
    FrameDecoder decoder(kNoBound);
    EXPECT_TRUE(decoder.feed(std::span(stream).first(20)).frames.empty());
    // The rest of the first frame, the whole second one and half of the third.
    const auto chunk = std::span(stream).subspan(20, stream.size() - 20 - 32);
    const auto got = decoder.feed(chunk);
    ASSERT_EQ(got.frames.size(), 2u);
    EXPECT_EQ(got.frames[0].owned(), expected);
    EXPECT_EQ(got.frames[1].owned(), (HolderFrame{'i', bytes("b")}));
    auto inside = [&](std::span<const std::uint8_t> payload) {
        return payload.data() >= chunk.data() && payload.data() + payload.size() <= chunk.data() + chunk.size();
    };
    EXPECT_FALSE(inside(got.frames[0].payload));
    EXPECT_TRUE(inside(got.frames[1].payload));
    EXPECT_TRUE(decoder.mid_frame());
    const auto last = decoder.feed(std::span(stream).last(32));
    ASSERT_EQ(last.frames.size(), 1u);
    EXPECT_EQ(last.frames[0].owned(), (HolderFrame{'e', bytes(next)}));
}

TEST(FrameDecoder, ReportsFramesLongerThanTheBoundWithoutBufferingThem) {
    FrameDecoder decoder(1024);
    Bytes chunk = frame('i', "ok");
    const auto header = quon::encode_frame_header('i', 0xFFFFFFFF);
    chunk.insert(chunk.end(), header.begin(), header.end());
    chunk.push_back('x');
    const auto got = decoder.feed(chunk);
    ASSERT_EQ(got.frames.size(), 1u);
    EXPECT_EQ(got.frames[0].owned(), (HolderFrame{'i', bytes("ok")}));
    ASSERT_TRUE(got.too_long);
    EXPECT_EQ(*got.too_long, (quon::FrameTooLong{'i', 0xFFFFFFFF, 1024}));
    EXPECT_EQ(decoder.pending().size(), 6u);  // the header and the one byte that arrived, nothing reserved
    EXPECT_EQ(decoder.held(), 6u);
    // Whatever the peer sends next is not kept, and the refusal is reported again.
    const auto again = decoder.feed(Bytes(4096, 'y'));
    EXPECT_TRUE(again.frames.empty());
    EXPECT_EQ(again.too_long, got.too_long);
    EXPECT_EQ(decoder.pending().size(), 6u);

    // A payload of exactly the bound is accepted.
    FrameDecoder fresh(1024);
    const auto ok = fresh.feed(frame('o', std::string(1024, 'a')));
    EXPECT_EQ(ok.frames.size(), 1u);
    EXPECT_FALSE(ok.too_long);
    // One byte over the bound is refused even when the whole frame arrived in the chunk.
    FrameDecoder bounded(1024);
    const auto over = bounded.feed(frame('o', std::string(1025, 'a')));
    EXPECT_TRUE(over.frames.empty());
    ASSERT_TRUE(over.too_long);
    EXPECT_EQ(over.too_long->length, 1025u);
}

}  // namespace
