#include "Platform/graphics/ExifOrientation.h"

#include <cstdint>

namespace vorn::ExifOrientation {

namespace {

unsigned u8(std::string_view b, std::size_t at) { return static_cast<std::uint8_t>(b[at]); }

// The orientation tag of a TIFF block (the body of the Exif segment after "Exif\0\0").
int fromTiff(std::string_view tiff) {
    if (tiff.size() < 8) return 1;
    bool little;
    if (tiff.substr(0, 4) == std::string_view("II*\0", 4)) little = true;
    else if (tiff.substr(0, 4) == std::string_view("MM\0*", 4)) little = false;
    else return 1;
    auto u16 = [&](std::size_t at) { return little ? u8(tiff, at) | (u8(tiff, at + 1) << 8) : (u8(tiff, at) << 8) | u8(tiff, at + 1); };
    auto u32 = [&](std::size_t at) -> std::uint64_t {
        return little ? std::uint64_t(u16(at)) | (std::uint64_t(u16(at + 2)) << 16) : (std::uint64_t(u16(at)) << 16) | u16(at + 2);
    };
    const std::uint64_t ifd = u32(4);
    if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        const std::uint64_t entry = ifd + 2 + std::uint64_t(i) * 12;
        if (entry + 12 > tiff.size()) return 1;
        if (u16(entry) != 0x0112) continue;
        // A SHORT holds its value in the first two bytes of the value field.
        if (u16(entry + 2) != 3 || u32(entry + 4) < 1) return 1;
        const int value = static_cast<int>(u16(entry + 8));
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace

int read(std::string_view jpeg) {
    if (jpeg.size() < 4 || u8(jpeg, 0) != 0xFF || u8(jpeg, 1) != 0xD8) return 1;
    std::size_t at = 2;
    // The segments before the first scan; the orientation lives in one of them.
    while (at + 4 <= jpeg.size()) {
        if (u8(jpeg, at) != 0xFF) return 1;
        const unsigned marker = u8(jpeg, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return 1;  // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::size_t length = (u8(jpeg, at + 2) << 8) | u8(jpeg, at + 3);
        if (length < 2 || at + 2 + length > jpeg.size()) return 1;
        const std::string_view body = jpeg.substr(at + 4, length - 2);
        if (marker == 0xE1 && body.size() >= 6 && body.substr(0, 6) == std::string_view("Exif\0\0", 6)) return fromTiff(body.substr(6));
        at += 2 + length;
    }
    return 1;
}

Turn turn(int orientation, double w, double h) {
    switch (orientation) {
        case 2: return {-1, 0, 0, 1, w, 0};   // mirrored left to right
        case 3: return {-1, 0, 0, -1, w, h};  // upside down
        case 4: return {1, 0, 0, -1, 0, h};   // mirrored top to bottom
        case 5: return {0, 1, 1, 0, 0, 0};    // mirrored along the main diagonal
        case 6: return {0, 1, -1, 0, h, 0};   // a quarter turn clockwise
        case 7: return {0, -1, -1, 0, h, w};  // mirrored along the other diagonal
        case 8: return {0, -1, 1, 0, 0, w};   // a quarter turn anticlockwise
        default: return {};
    }
}

}  // namespace vorn::ExifOrientation
