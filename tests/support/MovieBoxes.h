#pragma once
// Tiny ISO base media (MP4 / QuickTime) box trees for tests: a box is its 32-bit size, its type and
// its contents; a track header carries a 16.16 width and height and a rotation matrix.
#include <cstdint>
#include <string>

namespace vorn::test::movie {

inline std::string be32(std::uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

inline std::string box(const std::string& type, const std::string& contents) {
    return be32(std::uint32_t(8 + contents.size())) + type + contents;
}

// The same box with a 64-bit size field.
inline std::string largeBox(const std::string& type, const std::string& contents) {
    const std::uint64_t size = 16 + contents.size();
    return be32(1) + type + be32(std::uint32_t(size >> 32)) + be32(std::uint32_t(size & 0xFFFFFFFF)) + contents;
}

// 16.16 fixed point.
inline std::string fixed(double v) { return be32(std::uint32_t(std::int32_t(v * 65536))); }

// A track header of version 0 or 1 for a w × h track turned by the matrix (a b; c d).
inline std::string tkhd(double w, double h, int version = 0, double a = 1, double b = 0, double c = 0, double d = 1) {
    std::string s = std::string(1, char(version)) + std::string(3, '\0');
    s += version == 1 ? std::string(8 + 8, '\0') + be32(1) + be32(0) + std::string(8, '\0')  // times, track, reserved, duration
                      : std::string(4 + 4, '\0') + be32(1) + be32(0) + std::string(4, '\0');
    s += std::string(8, '\0');                     // reserved
    s += std::string(8, '\0');                     // layer, alternate group, volume, reserved
    s += fixed(a) + fixed(b) + be32(0);            // the matrix's first row (u in 2.30)
    s += fixed(c) + fixed(d) + be32(0);
    s += be32(0) + be32(0) + be32(0x40000000);     // translation and w = 1.0 in 2.30
    return box("tkhd", s + fixed(w) + fixed(h));
}

inline std::string hdlr(const std::string& handler) {
    return box("hdlr", std::string(4, '\0') + std::string(4, '\0') + handler + std::string(12, '\0') + std::string("\0", 1));
}

inline std::string trak(const std::string& header, const std::string& handler) {
    return box("trak", header + box("mdia", box("mdhd", std::string(24, '\0')) + hdlr(handler)));
}

}  // namespace vorn::test::movie
