/*
 * Builds the outgoing bytes of a frame; a JSON value becomes text first, since the header in front
 * needs its final size.
 */
#include "quon-zera/HolderFrame.h"

#include <algorithm>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"

namespace quon {

// Each cast keeps the low eight bits, so a length of 300 goes out as 0, 0, 1, 44.
std::array<std::uint8_t, kFrameHeaderSize> encode_frame_header(std::uint8_t kind, std::uint32_t length) {
    return {kind, static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::vector<std::uint8_t> encode_json_frame(const nlohmann::json& value) {
    std::string text;
    text.reserve(128);
    // Replacing the whole text also drops anything a failed write left in it.
    if (!write_json(value, text) || text.size() > std::numeric_limits<std::uint32_t>::max()) text = "{}";
    const auto header = encode_frame_header(frame_kind::json, static_cast<std::uint32_t>(text.size()));
    std::vector<std::uint8_t> frame(kFrameHeaderSize + text.size());
    std::copy(header.begin(), header.end(), frame.begin());
    std::copy(text.begin(), text.end(), frame.begin() + kFrameHeaderSize);
    return frame;
}

}  // namespace quon
