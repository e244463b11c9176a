#pragma once
// The natural size of a movie's first video track, read from its ISO base media box tree (MP4 and
// QuickTime files): the track header's width and height (16.16 fixed point) turned by the header's
// matrix, as absolute values, so a portrait clip recorded sideways reads as portrait. Pure: the
// caller finds the "moov" box in the file with `header` and hands over its contents. Malformed or
// truncated input gives none, never a read past the bytes given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/messages/MediaRules.h"

namespace vorn::MovieTrackSize {

struct Box {
    std::string type;            // four characters
    std::uint64_t headerSize = 0;  // 8, or 16 with a 64-bit size
    std::uint64_t size = 0;        // the whole box, header included
};

// The box whose header starts `bytes`, inside a container with `remaining` bytes from that header on
// (a size of 0 means "to the end of the container"). None when the header is cut short or its size
// is smaller than the header or larger than `remaining`.
std::optional<Box> header(std::string_view bytes, std::uint64_t remaining);

// The size of the first video track that has one, from the contents of a "moov" box (after its
// header). None without such a track, or when the boxes before it do not add up.
std::optional<MediaRules::Size> videoSize(std::string_view moov);

}  // namespace vorn::MovieTrackSize
