/*
 * Builds 128-byte EDID base blocks and checks what Edid::parse reads from them, the UUID made from
 * the result, and the refresh rate worked out from a mode's timings. A Block starts with a valid
 * header and identity, text() fills its descriptors, and sealed() returns a copy with a fitting
 * checksum for parsed() to read. Sealing comes last because a byte changed afterwards upsets the
 * sum, which one malformed case relies on.
 */
#include "Platform/x11/Edid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorn::x11 {
namespace {

// A base block as a monitor sends it: header, maker "DEL" (0x10AC), product, serial, up to two text
// descriptors, the checksum last.
struct Block {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(128, 0);
    Block(uint16_t maker = 0x10AC, uint16_t product = 0xA0C4, uint32_t serial = 0x4C4C3342) {
        const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::memcpy(bytes.data(), header, 8);
        // The maker is stored high byte first, the product and serial low byte first: 0x10AC
        // becomes 10 AC, but 0xA0C4 becomes C4 A0. The maker packs three 5-bit letters with A as
        // 1, so 0x10AC is 4, 5, 12: "DEL".
        bytes[8] = uint8_t(maker >> 8), bytes[9] = uint8_t(maker);
        bytes[10] = uint8_t(product), bytes[11] = uint8_t(product >> 8);
        for (int i = 0; i < 4; ++i) bytes[12 + i] = uint8_t(serial >> (8 * i));
        bytes[18] = 1, bytes[19] = 4;  // EDID 1.4
        // The first descriptor is a detailed timing (a non-zero pixel clock): never read as text.
        bytes[54] = 0x02, bytes[55] = 0x3A;
    }
    Block& text(int slot, uint8_t tag, const std::string& value) {
        // Descriptors are 18 bytes each from byte 54, so slot 3 covers 108 to 125. Slot 0 holds
        // the timing, which leaves 1 to 3 for texts.
        uint8_t* d = bytes.data() + 54 + 18 * slot;
        std::memset(d, 0, 18);
        d[3] = tag;
        std::memset(d + 5, ' ', 13);
        std::memcpy(d + 5, value.data(), std::min<size_t>(value.size(), 13));
        // Text shorter than 13 bytes ends in a line feed with spaces after it. "DELL U2720Q" has
        // 11, so the line feed is at d[16] and one space follows. A text of 13 or more is cut and
        // has no terminator.
        if (value.size() < 13) d[5 + value.size()] = 0x0A;
        return *this;
    }
    std::vector<uint8_t> sealed() const {
        auto out = bytes;
        uint8_t sum = 0;
        for (size_t i = 0; i < 127; ++i) sum = uint8_t(sum + out[i]);
        // All 128 bytes must add up to 0 modulo 256: a sum of 0xF0 needs 0x10, and a sum of 0
        // wraps back to 0.
        out[127] = uint8_t(0x100 - sum);
        return out;
    }
};

std::optional<Edid> parsed(const std::vector<uint8_t>& bytes) { return Edid::parse(bytes.data(), bytes.size()); }

TEST(Edid, AMonitorsOwnNumbersAndTextsAreRead) {
    auto bytes = Block().text(1, 0xFF, "7MT0186K0NLB").text(2, 0xFC, "DELL U2720Q").sealed();
    // An extension block after the base block changes nothing.
    bytes.resize(256, 0x5A);
    auto e = parsed(bytes);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->maker, "DEL");
    EXPECT_EQ(e->makerCode, 0x10AC);
    EXPECT_EQ(e->product, 0xA0C4);
    EXPECT_EQ(e->serial, 0x4C4C3342u);
    EXPECT_EQ(e->name, "DELL U2720Q");
    EXPECT_EQ(e->serialText, "7MT0186K0NLB");
}

TEST(Edid, WhatIsNotAWholeWellFormedBlockIsNone) {
    const auto good = Block().text(3, 0xFC, "X").sealed();
    auto badHeader = good;
    badHeader[1] = 0xFE;
    auto badSum = good;
    // The header stays intact here, so only the checksum can give this block away.
    badSum[20] ^= 1;
    const std::vector<uint8_t> shortBlock(good.begin(), good.begin() + 127);
    for (const auto& bytes : {badHeader, badSum, shortBlock, std::vector<uint8_t>{}})
        EXPECT_FALSE(parsed(bytes)) << bytes.size();
    EXPECT_FALSE(Edid::parse(nullptr, 128));
    EXPECT_TRUE(parsed(good));
}

TEST(Edid, TextsKeepOnlyPrintableCharactersAndAMakerOutsideTheAlphabetHasNoLetters) {
    // Escape and tab are dropped and the outer spaces trimmed, while "[2J" stays because it is
    // printable.
    auto e = parsed(Block(0x0000).text(1, 0xFC, std::string("  Ev\x1b[2Jil\t ")).sealed());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "Ev[2Jil");
    EXPECT_EQ(e->maker, "");
    EXPECT_EQ(e->serialText, "");
}

TEST(Edid, TheUuidDependsOnTheMonitorAloneAndTellsModelsAndSerialsApart) {
    const auto a = *parsed(Block().text(2, 0xFC, "DELL U2720Q").sealed());
    const auto again = *parsed(Block().text(2, 0xFC, "DELL U2720Q").sealed());
    const auto otherSerial = *parsed(Block(0x10AC, 0xA0C4, 7).text(2, 0xFC, "DELL U2720Q").sealed());
    // Both serial numbers are 0, so only the serial text can tell these two apart.
    const auto otherText = *parsed(Block(0x10AC, 0xA0C4, 0).text(1, 0xFF, "A1").sealed());
    const auto otherText2 = *parsed(Block(0x10AC, 0xA0C4, 0).text(1, 0xFF, "A2").sealed());
    EXPECT_EQ(a.uuid(), again.uuid());
    EXPECT_NE(a.uuid(), otherSerial.uuid());
    EXPECT_NE(otherText.uuid(), otherText2.uuid());
    // Standard form, version 5, RFC 4122 variant.
    const std::string u = a.uuid();
    ASSERT_EQ(u.size(), 36u);
    EXPECT_EQ(u[8], '-');
    EXPECT_EQ(u[14], '5');
    EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos);
}

TEST(Edid, ARefreshRateComesFromTheModesTimings) {
    struct Case {
        uint32_t clock;
        uint16_t hTotal, vTotal;
        bool doubleScan, interlace;
        std::optional<double> rate;
    } cases[] = {
        {148500000, 2200, 1125, false, false, 60.0},    // 1080p60
        {241500000, 2720, 1481, false, false, 59.95},   // 2560x1440, reduced blanking
        {74250000, 2200, 1125, false, true, 60.0},      // 1080i: two fields a frame
        {25175000, 800, 525, true, false, 29.97},       // a doubled-scan mode draws each line twice
        {0, 2200, 1125, false, false, std::nullopt},
        {148500000, 0, 1125, false, false, std::nullopt},
        {1, 65535, 65535, false, false, std::nullopt},  // far below any display's rate
    };
    for (const auto& c : cases) {
        // The rate is the clock over the two totals: 148500000 / (2200 × 1125) = 60. Interlacing
        // doubles it, 30 to 60; double scan halves it, 59.94 to 29.97.
        auto rate = modeRefreshRate(c.clock, c.hTotal, c.vTotal, c.doubleScan, c.interlace);
        ASSERT_EQ(rate.has_value(), c.rate.has_value()) << c.clock;
        if (rate) EXPECT_NEAR(*rate, *c.rate, 0.01) << c.clock;
    }
}

}  // namespace
}  // namespace vorn::x11
