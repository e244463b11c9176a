#pragma once
// The receiving side of one connection: takes the bytes as they arrive, in any pieces, and hands out
// every frame they complete.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quon-zera/HolderFrame.h"

namespace quon {

class FrameDecoder {
public:
    // `max_payload` bounds one frame's payload: a header announcing more stops decoding there.
    explicit FrameDecoder(std::uint32_t max_payload) : max_payload_(max_payload) {}

    // Takes `chunk` and returns every frame that is now complete, in stream order. A header announcing
    // more than the bound stops decoding there and is reported in `too_long` (the frames before it are
    // still returned); later calls report it again and keep nothing more of what they are given, so a
    // peer cannot make the decoder grow.
    //
    // A payload is stored once: once its header is whole, its announced length (never above the bound)
    // is reserved and the chunk's bytes are copied straight into it, so a large frame fed in small
    // pieces costs one copy and no moves.
    DecodedFrames feed(std::span<const std::uint8_t> chunk);

    // Whether a frame has begun and is not complete yet (some header bytes or part of its payload).
    bool mid_frame() const { return head_size_ > 0 || in_payload_; }
    // The bytes held for the frame in progress, counting its whole reserved payload.
    std::size_t held() const;
    // The bytes not yet handed out as frames, as they arrived: the partial header or the header and
    // payload so far, and after a refusal the refused header and what came with it.
    std::vector<std::uint8_t> pending() const;

private:
    void take_header(const std::uint8_t* header, DecodedFrames& result);

    std::uint32_t max_payload_;
    std::array<std::uint8_t, kFrameHeaderSize> head_{};
    std::size_t head_size_ = 0;
    bool in_payload_ = false;
    std::uint32_t wanted_ = 0;  // the payload length announced for the frame in progress
    HolderFrame frame_;         // the frame in progress, its payload reserved to `wanted_`
    std::optional<FrameTooLong> refused_;
    std::vector<std::uint8_t> refused_bytes_;  // the refused header and the rest of its chunk
    std::size_t last_count_ = 0;               // frames the last call completed
};

}  // namespace quon
