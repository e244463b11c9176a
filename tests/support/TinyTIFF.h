#pragma once
// A small uncompressed RGB TIFF written by hand (either byte order), so tests can hand a real TIFF
// picture to the code that reads pasteboards without a writer library.
#include <cstdint>
#include <string>

namespace vorn::test {

// `w` × `h` pixels, every one (r, g, b).
inline std::string tinyTIFF(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, bool bigEndian = false) {
    std::string out;
    auto u16 = [&](uint32_t v) {
        if (bigEndian) out += {char(v >> 8), char(v & 0xff)};
        else out += {char(v & 0xff), char(v >> 8)};
    };
    auto u32 = [&](uint32_t v) {
        if (bigEndian) out += {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
        else out += {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    };
    const uint16_t entries = 9;
    const uint32_t ifd = 8, bits = ifd + 2 + entries * 12 + 4, pixels = bits + 6;
    out += bigEndian ? "MM" : "II";
    u16(42);
    u32(ifd);
    u16(entries);
    // tag, type (3 short, 4 long), count, value or offset; shorts sit in the first two bytes.
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == 3 && count == 1) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    entry(256, 4, 1, w);
    entry(257, 4, 1, h);
    entry(258, 3, 3, bits);  // 8, 8, 8 at `bits`
    entry(259, 3, 1, 1);     // no compression
    entry(262, 3, 1, 2);     // RGB
    entry(273, 4, 1, pixels);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, h);
    entry(279, 4, 1, w * h * 3);
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    for (uint32_t i = 0; i < w * h; ++i) out += {char(r), char(g), char(b)};
    return out;
}

}  // namespace vorn::test
