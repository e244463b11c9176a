#pragma once
// Frames of a session socket: one kind byte, a four-byte big-endian payload length, the payload.
// Frames follow each other directly, in both directions, with no padding or terminator.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// The frame kinds the holder and its viewers exchange. The codec passes any other byte through.
namespace frame_kind {
inline constexpr std::uint8_t json = 'j';    // both ways: one compact JSON document
inline constexpr std::uint8_t input = 'i';   // viewer to holder: raw input for the terminal
inline constexpr std::uint8_t output = 'o';  // holder to viewer: raw terminal output
inline constexpr std::uint8_t event = 'e';   // holder to viewer: one session event line
}  // namespace frame_kind

// Bytes of a frame header: the kind byte and the payload length.
inline constexpr std::size_t kFrameHeaderSize = 5;

// One unit of the stream.
struct HolderFrame {
    std::uint8_t kind = 0;
    std::vector<std::uint8_t> payload;

    bool operator==(const HolderFrame&) const = default;
};

// One frame as the decoder hands it out: the payload is borrowed, either from the chunk the frame
// arrived in whole or from the decoder's own buffer for a frame that came in pieces. It stays valid
// until the decoder's next `feed` (and as long as the chunk lives); a caller copies what it keeps.
struct FrameView {
    std::uint8_t kind = 0;
    std::span<const std::uint8_t> payload;

    HolderFrame owned() const { return HolderFrame{kind, {payload.begin(), payload.end()}}; }
};

// The complete `j` frame of `value`: header, then the value's compact canonical JSON text. A value
// that cannot be written (see write_json) or whose text would not fit the length field is sent as
// the payload "{}".
std::vector<std::uint8_t> encode_json_frame(const nlohmann::json& value);

// The five header bytes of a frame of `kind` with a payload of `length` bytes. Writers of `i`, `o`
// and `e` frames send these and then the payload right behind them.
std::array<std::uint8_t, kFrameHeaderSize> encode_frame_header(std::uint8_t kind, std::uint32_t length);

// A frame header announcing more payload than the receiver accepts. The connection should be closed.
struct FrameTooLong {
    std::uint8_t kind = 0;
    std::uint32_t length = 0;     // announced payload length
    std::uint32_t max_payload = 0;  // the receiver's bound

    bool operator==(const FrameTooLong&) const = default;
};

// What one piece of a stream completed (see FrameDecoder); borrowed like the views it lists.
struct DecodedFrames {
    std::span<const FrameView> frames;     // every frame completed by this call, in stream order
    std::optional<FrameTooLong> too_long;  // set when decoding stopped at an over-long header
};

}  // namespace quon
