#include "VornCore/messages/MovieTrackSize.h"

#include <cmath>

namespace vorn::MovieTrackSize {

namespace {

std::uint32_t be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint64_t be64(std::string_view b, std::size_t at) { return (std::uint64_t(be32(b, at)) << 32) | be32(b, at + 4); }

// A signed 16.16 fixed-point number.
double fixed16(std::string_view b, std::size_t at) { return std::int32_t(be32(b, at)) / 65536.0; }

// Calls `each(type, contents)` for every box of a container's contents, in order; stops at the
// first malformed box or when `each` answers true (found). Answers whether one was found.
template <class F>
bool walk(std::string_view container, F&& each) {
    std::size_t at = 0;
    while (at + 8 <= container.size()) {
        auto box = header(container.substr(at), container.size() - at);
        if (!box) return false;
        const auto contents = container.substr(at + box->headerSize, box->size - box->headerSize);
        if (each(box->type, contents)) return true;
        at += box->size;
    }
    return false;
}

// The handler type of a "mdia" box's "hdlr": "vide" for video.
bool isVideo(std::string_view mdia) {
    return walk(mdia, [](const std::string& type, std::string_view hdlr) {
        // version and flags (4), pre-defined (4), handler type (4)
        return type == "hdlr" && hdlr.size() >= 12 && hdlr.substr(8, 4) == "vide";
    });
}

// Width and height of a "tkhd" box's contents, turned by its matrix.
std::optional<MediaRules::Size> trackSize(std::string_view tkhd) {
    if (tkhd.empty()) return std::nullopt;
    const unsigned version = std::uint8_t(tkhd[0]);
    if (version > 1) return std::nullopt;
    // version/flags, times and track id, reserved, duration, reserved (8), layer, alternate group,
    // volume, reserved (2): then the 3 × 3 matrix (36) and the width and height (4 each).
    const std::size_t matrix = version == 1 ? 4 + 8 + 8 + 4 + 4 + 8 + 8 + 8 : 4 + 4 + 4 + 4 + 4 + 4 + 8 + 8;
    if (tkhd.size() < matrix + 36 + 8) return std::nullopt;
    const double a = fixed16(tkhd, matrix), b = fixed16(tkhd, matrix + 4), c = fixed16(tkhd, matrix + 12),
                 d = fixed16(tkhd, matrix + 16);
    const double w = fixed16(tkhd, matrix + 36), h = fixed16(tkhd, matrix + 40);
    const double tw = std::abs(w * a + h * c), th = std::abs(w * b + h * d);
    if (!(tw >= 0.5 && th >= 0.5) || !std::isfinite(tw + th)) return std::nullopt;
    return MediaRules::Size{std::round(tw), std::round(th)};
}

}  // namespace

std::optional<Box> header(std::string_view bytes, std::uint64_t remaining) {
    if (bytes.size() < 8 || remaining < 8) return std::nullopt;
    Box box;
    box.type = std::string(bytes.substr(4, 4));
    std::uint64_t size = be32(bytes, 0);
    box.headerSize = 8;
    if (size == 1) {
        if (bytes.size() < 16 || remaining < 16) return std::nullopt;
        size = be64(bytes, 8);
        box.headerSize = 16;
    } else if (size == 0) {
        size = remaining;
    }
    if (size < box.headerSize || size > remaining) return std::nullopt;
    box.size = size;
    return box;
}

std::optional<MediaRules::Size> videoSize(std::string_view moov) {
    std::optional<MediaRules::Size> found;
    walk(moov, [&](const std::string& type, std::string_view trak) {
        if (type != "trak") return false;
        std::optional<MediaRules::Size> size;
        bool video = false;
        walk(trak, [&](const std::string& inner, std::string_view contents) {
            if (inner == "tkhd") size = trackSize(contents);
            else if (inner == "mdia") video = isVideo(contents);
            return false;
        });
        if (!video || !size) return false;
        found = size;
        return true;
    });
    return found;
}

}  // namespace vorn::MovieTrackSize
