#pragma once
// A JPEG with an Exif segment saying how its stored pixels are turned (its orientation), spliced in
// right after the start-of-image marker: the way cameras store portrait photos sideways.
#include <string>

namespace vorn::test {

inline std::string withOrientation(const std::string& jpeg, int orientation, bool bigEndian = false) {
    auto u16 = [bigEndian](unsigned v) {
        return bigEndian ? std::string{char(v >> 8), char(v & 0xFF)} : std::string{char(v & 0xFF), char(v >> 8)};
    };
    auto u32 = [&](unsigned v) { return bigEndian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16); };
    std::string tiff = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    tiff += u32(8) + u16(2);
    tiff += u16(0x010F) + u16(2) + u32(4) + std::string("Cam\0", 4);  // Make: another tag first
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(unsigned(orientation)) + u16(0);
    tiff += u32(0);
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const size_t length = body.size() + 2;
    const std::string app1 = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

}  // namespace vorn::test
