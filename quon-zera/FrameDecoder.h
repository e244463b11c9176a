#pragma once
// The receiving side of one connection: takes the bytes as they arrive, in any pieces, and hands out
// every frame they complete.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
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
    // The answer borrows: a frame wholly inside `chunk` is a view into it, with nothing copied; a frame
    // that came in pieces is assembled once in the decoder (its announced length, never above the
    // bound, reserved when its header is whole, so a large frame fed in small pieces costs one copy
    // and no moves). Both stay valid until the next call, so callers copy only what they keep.
    DecodedFrames feed(std::span<const std::uint8_t> chunk) {
        // The common case of a large frame, kept inline for the small reads it arrives in: the whole
        // chunk belongs to the payload in progress.
        if (in_payload_ && chunk.size() < wanted_ - filled_) {
            // A byte at a time (keystrokes, a slow pipe) is stored: a call to copy one byte costs
            // more than the byte.
            if (chunk.size() == 1) payload_[filled_] = chunk[0];
            else std::memcpy(payload_.get() + filled_, chunk.data(), chunk.size());
            filled_ += static_cast<std::uint32_t>(chunk.size());
            return {};
        }
        return feed_frames(chunk);
    }

    // Whether a frame has begun and is not complete yet (some header bytes or part of its payload).
    bool mid_frame() const { return head_size_ > 0 || in_payload_; }
    // The bytes held for the frame in progress, counting its whole reserved payload.
    std::size_t held() const;
    // The bytes not yet handed out as frames, as they arrived: the partial header or the header and
    // payload so far, and after a refusal the refused header and what came with it.
    std::vector<std::uint8_t> pending() const;

private:
    DecodedFrames feed_frames(std::span<const std::uint8_t> chunk);
    void take_header(const std::uint8_t* header);

    std::uint32_t max_payload_;
    std::array<std::uint8_t, kFrameHeaderSize> head_{};
    std::size_t head_size_ = 0;
    bool in_payload_ = false;
    std::uint8_t kind_ = 0;     // the kind of the frame in progress
    std::uint32_t wanted_ = 0;  // the payload length announced for the frame in progress
    std::uint32_t filled_ = 0;  // the bytes of it that have arrived
    // The payload of the frame in progress, allocated to `wanted_` and filled as it arrives.
    std::unique_ptr<std::uint8_t[]> payload_;
    // The payload the last call completed from pieces, kept until the next call for its view.
    std::unique_ptr<std::uint8_t[]> assembled_;
    std::vector<FrameView> views_;  // the frames the last call completed
    std::optional<FrameTooLong> refused_;
    std::vector<std::uint8_t> refused_bytes_;  // the refused header and the rest of its chunk
};

}  // namespace quon
