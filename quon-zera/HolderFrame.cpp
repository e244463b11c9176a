#include "quon-zera/HolderFrame.h"

#include <algorithm>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"

namespace quon {
namespace {

std::uint32_t read_length(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace

std::array<std::uint8_t, kFrameHeaderSize> encode_frame_header(std::uint8_t kind, std::uint32_t length) {
    return {kind, static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::vector<std::uint8_t> encode_json_frame(const nlohmann::json& value) {
    std::string text;
    text.reserve(128);
    if (!write_json(value, text) || text.size() > std::numeric_limits<std::uint32_t>::max()) text = "{}";
    const auto header = encode_frame_header(frame_kind::json, static_cast<std::uint32_t>(text.size()));
    std::vector<std::uint8_t> frame(kFrameHeaderSize + text.size());
    std::copy(header.begin(), header.end(), frame.begin());
    std::copy(text.begin(), text.end(), frame.begin() + kFrameHeaderSize);
    return frame;
}

DecodedFrames decode_frames(std::vector<std::uint8_t>& pending, std::span<const std::uint8_t> chunk,
                            std::uint32_t max_payload) {
    DecodedFrames result;
    // A connection whose next frame was already refused gets nowhere: keep nothing more from it.
    if (pending.size() >= kFrameHeaderSize && read_length(pending.data() + 1) > max_payload) {
        result.too_long = FrameTooLong{pending[0], read_length(pending.data() + 1), max_payload};
        return result;
    }
    pending.insert(pending.end(), chunk.begin(), chunk.end());
    std::size_t pos = 0;
    while (pending.size() - pos >= kFrameHeaderSize) {
        const std::uint8_t* header = pending.data() + pos;
        const std::uint32_t length = read_length(header + 1);
        if (length > max_payload) {
            result.too_long = FrameTooLong{header[0], length, max_payload};
            break;
        }
        if (pending.size() - pos - kFrameHeaderSize < length) break;
        const auto* start = header + kFrameHeaderSize;
        result.frames.push_back(HolderFrame{header[0], std::vector<std::uint8_t>(start, start + length)});
        pos += kFrameHeaderSize + length;
    }
    if (pos > 0) pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
    return result;
}

}  // namespace quon
