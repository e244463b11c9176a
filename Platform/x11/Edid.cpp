// EDID base blocks read field by field (VESA E-EDID 1.3/1.4 layout).
#include "Platform/x11/Edid.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>

namespace vorn::x11 {

namespace {

constexpr size_t kBlock = 128;
constexpr std::array<uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// A descriptor's 13 bytes of text end at a line feed and are padded with spaces; only printable
// ASCII is kept, so a lying monitor (or client) cannot put control bytes into a key or a log line.
std::string descriptorText(const uint8_t* text) {
    std::string out;
    for (size_t i = 0; i < 13 && text[i] != 0x0A; ++i)
        if (text[i] >= 0x20 && text[i] < 0x7F) out += char(text[i]);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    size_t start = out.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : out.substr(start);
}

}  // namespace

std::optional<Edid> Edid::parse(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kBlock) return std::nullopt;
    for (size_t i = 0; i < kHeader.size(); ++i)
        if (bytes[i] != kHeader[i]) return std::nullopt;
    uint8_t sum = 0;
    for (size_t i = 0; i < kBlock; ++i) sum = uint8_t(sum + bytes[i]);
    if (sum != 0) return std::nullopt;

    Edid e;
    e.makerCode = uint16_t(bytes[8] << 8 | bytes[9]);
    // Three letters of five bits each, 1 = 'A'; a code outside the alphabet is kept as its number.
    for (int shift : {10, 5, 0}) {
        const int letter = (e.makerCode >> shift) & 0x1F;
        if (letter < 1 || letter > 26) {
            e.maker.clear();
            break;
        }
        e.maker += char('A' + letter - 1);
    }
    e.product = uint16_t(bytes[10] | bytes[11] << 8);
    e.serial = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8 | uint32_t(bytes[14]) << 16 | uint32_t(bytes[15]) << 24;
    // Four 18-byte descriptors; a display descriptor starts with three zero bytes, its tag at 3.
    for (size_t at = 54; at + 18 <= 126; at += 18) {
        const uint8_t* d = bytes + at;
        if (d[0] != 0 || d[1] != 0 || d[2] != 0) continue;
        if (d[3] == 0xFC && e.name.empty()) e.name = descriptorText(d + 5);
        if (d[3] == 0xFF && e.serialText.empty()) e.serialText = descriptorText(d + 5);
    }
    return e;
}

std::string Edid::uuid() const {
    // RFC 4122 version 5: SHA-1 of a namespace and a name. The namespace is this program's own, fixed.
    static constexpr uint8_t kNamespace[16] = {0x6b, 0x1e, 0x4f, 0x0a, 0x93, 0x2d, 0x4c, 0x55,
                                               0x9a, 0x1f, 0x2e, 0x77, 0x5d, 0x30, 0xc8, 0x41};
    const std::string name = std::to_string(makerCode) + ":" + std::to_string(product) + ":" + std::to_string(serial) + ":" +
                             serialText + ":" + this->name;
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestInit_ex(md, EVP_sha1(), nullptr);
    EVP_DigestUpdate(md, kNamespace, sizeof kNamespace);
    EVP_DigestUpdate(md, name.data(), name.size());
    EVP_DigestFinal_ex(md, digest, &length);
    EVP_MD_CTX_free(md);
    digest[6] = uint8_t((digest[6] & 0x0F) | 0x50);
    digest[8] = uint8_t((digest[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", digest[0], digest[1],
                  digest[2], digest[3], digest[4], digest[5], digest[6], digest[7], digest[8], digest[9], digest[10], digest[11],
                  digest[12], digest[13], digest[14], digest[15]);
    return text;
}

std::optional<double> modeRefreshRate(uint32_t dotClock, uint16_t hTotal, uint16_t vTotal, bool doubleScan, bool interlace) {
    double lines = vTotal;
    if (doubleScan) lines *= 2;
    if (interlace) lines /= 2;
    if (dotClock == 0 || hTotal == 0 || lines <= 0) return std::nullopt;
    const double rate = double(dotClock) / (double(hTotal) * lines);
    // Anything outside what a display can show is a mode with made-up timings.
    if (!(rate >= 1 && rate <= 1000)) return std::nullopt;
    return rate;
}

}  // namespace vorn::x11
