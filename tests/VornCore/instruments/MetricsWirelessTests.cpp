/*
 * Checks how raw facts about a wireless link become the text and numbers shown for it: band,
 * channel, width, generation, security, country, addresses and network name. Small builders
 * assemble information elements byte by byte, so that whole, shortened and inconsistent ones can
 * be fed to the rules. The last test passes a full set of facts through describe, which combines
 * the single rules and respects values already present in its target.
 */
#include <gtest/gtest.h>

#include "VornCore/instruments/WirelessRules.h"

namespace vorn {
namespace {

// Lays out one element as an id byte, a length byte and the body. The length has a single byte, so
// a body must stay within 255 bytes for the element to be well formed.
std::string element(uint8_t id, const std::string& body) { return std::string{char(id), char(body.size())} + body; }

// An RSN element with CCMP ciphers and the given key-management suite types (OUI 00-0F-AC).
std::string rsn(std::initializer_list<int> akms) {
    // The fields are version 1, the group cipher, a pairwise count of 1 and that one pairwise
    // cipher, with counts stored low byte first. The explicit lengths are needed because the
    // literals contain zero bytes, at which a plain C string would end.
    std::string b = std::string("\x01\x00", 2) + std::string("\x00\x0f\xac\x04", 4) + std::string("\x01\x00", 2) +
                    std::string("\x00\x0f\xac\x04", 4);
    // The suite count takes two bytes, low byte first, so rsn({2, 8}) writes 02 00 and then two
    // four-byte suites.
    b += char(akms.size());
    b += '\0';
    for (int a : akms) b += std::string("\x00\x0f\xac", 3) + char(a);
    return element(48, b + std::string("\x0c\x00", 2));
}

// The older WPA announcement travels in a vendor element (id 221) and not in the RSN element (id
// 48), so the security cases can combine the two.
const std::string kWpaVendor = element(221, std::string("\x00\x50\xf2\x01\x01\x00", 6));

TEST(MetricsWireless, BandAndChannelFromTheFrequency) {
    // Channels are 5 MHz apart, counted from a base for each band: (2437 - 2407) / 5 = 6, (5180 -
    // 5000) / 5 = 36, (4920 - 4000) / 5 = 184 and (5955 - 5950) / 5 = 1. 2484 and 5935 do not fit
    // these formulas and have channels of their own, 14 and 2.
    struct Case {
        uint32_t mhz;
        std::optional<std::string> band;
        std::optional<int> channel;
    } cases[] = {
        {2412, "2.4 GHz", 1},  {2437, "2.4 GHz", 6},   {2472, "2.4 GHz", 13},  {2484, "2.4 GHz", 14},
        {5180, "5 GHz", 36},   {5825, "5 GHz", 165},   {5885, "5 GHz", 177},   {4920, "5 GHz", 184},
        {5935, "6 GHz", 2},    {5955, "6 GHz", 1},     {6115, "6 GHz", 33},    {7115, "6 GHz", 233},
        {60480, std::nullopt, std::nullopt},            {0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WirelessRules::band(c.mhz), c.band) << c.mhz;
        EXPECT_EQ(WirelessRules::channel(c.mhz), c.channel) << c.mhz;
    }
    EXPECT_EQ(WirelessRules::width(20), "20 MHz");
    EXPECT_EQ(WirelessRules::width(160), "160 MHz");
    EXPECT_EQ(WirelessRules::width(320), std::nullopt);  // beyond what the card names
    EXPECT_EQ(WirelessRules::width(0), std::nullopt);
}

TEST(MetricsWireless, GenerationFromHowTheLastFrameWasSent) {
    using K = WirelessRateKind;
    // Bitrates count tenths of a Mbit/s, so 55 is 5.5 and 540 is 54. A legacy rate needs the
    // frequency as well: 54 Mbit/s is 802.11a at 5180 MHz but 802.11g at 2412 MHz, where 5.5 and
    // 11 mean 802.11b.
    struct Case {
        K kind;
        std::optional<uint32_t> bitrate, mhz;
        std::optional<std::string> phy;
    } cases[] = {
        {K::he, 12010, 5180, "Wi-Fi 6 \u00b7 11ax"}, {K::vht, 8667, 5180, "Wi-Fi 5 \u00b7 11ac"},
        {K::ht, 1440, 2437, "Wi-Fi 4 \u00b7 11n"},   {K::eht, 28820, 6115, std::nullopt},
        {K::legacy, 540, 5180, "802.11a"},           {K::legacy, 110, 2412, "802.11b"},
        {K::legacy, 55, 2412, "802.11b"},            {K::legacy, 540, 2412, "802.11g"},
        {K::legacy, 60, 2412, "802.11g"},            {K::legacy, std::nullopt, 2412, std::nullopt},
        {K::legacy, 540, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WirelessRules::phy(c.kind, c.bitrate, c.mhz), c.phy);
}

TEST(MetricsWireless, SecurityFromTheAccessPointsElements) {
    const std::string ssid = element(0, "home");
    // The privacy flag decides only when neither a WPA nor a readable RSN element is found: OPEN
    // without it, WEP with it. An RSN element outranks the vendor one. The last two rows differ
    // because an impossible suite count leaves the security unnamed, while an element claiming 255
    // bytes with two left is not taken as an element at all.
    struct Case {
        std::string elements;
        bool privacy;
        std::optional<std::string> security;
    } cases[] = {
        {ssid, false, "OPEN"},
        {ssid, true, "WEP"},
        {ssid + kWpaVendor, true, "WPA"},
        {ssid + rsn({2}), true, "WPA2"},
        {ssid + rsn({2, 6}), true, "WPA2"},
        {ssid + kWpaVendor + rsn({2}), true, "WPA2"},
        {ssid + rsn({1}), true, "WPA2 ENT"},
        {ssid + rsn({5, 3}), true, "WPA2 ENT"},
        {ssid + rsn({8}), true, "WPA3"},
        {ssid + rsn({24}), true, "WPA3"},
        {ssid + rsn({2, 8}), true, "WPA2/3"},
        {ssid + rsn({12}), true, "WPA3 ENT"},
        {ssid + rsn({18}), true, std::nullopt},  // enhanced open has no name here
        // An RSN element cut after its group cipher defaults to 802.1X.
        {ssid + element(48, std::string("\x01\x00\x00\x0f\xac\x04", 6)), true, "WPA2 ENT"},
        // A suite count larger than the element, and an element longer than the bytes left.
        {ssid + element(48, std::string("\x01\x00\x00\x0f\xac\x04\xff\xff", 8)), true, std::nullopt},
        {ssid + std::string("\x30\xff\x01\x00", 4), true, "WEP"},
    };
    for (const auto& c : cases) EXPECT_EQ(WirelessRules::security(c.elements, c.privacy), c.security) << testing::PrintToString(c.elements);
}

TEST(MetricsWireless, CountryNameAndAddresses) {
    // The code is the first two bytes of element 7 and must be capital letters; the same text
    // under another id is not read as a country.
    EXPECT_EQ(WirelessRules::country(element(0, "x") + element(7, "DE \x01\x0d\x14")), "DE");
    EXPECT_EQ(WirelessRules::country(element(7, "de ")), std::nullopt);
    EXPECT_EQ(WirelessRules::country(element(7, "D")), std::nullopt);
    EXPECT_EQ(WirelessRules::country(element(0, "DE")), std::nullopt);

    EXPECT_EQ(WirelessRules::macText(std::string("\xa4\x2b\xb0\x01\x9f\xff", 6)), "a4:2b:b0:01:9f:ff");
    EXPECT_EQ(WirelessRules::macText("short"), std::nullopt);

    // Each byte that cannot be shown becomes one question mark, so a three-byte surrogate gives
    // three. The literal with the zero byte is split in two because the b after \x00 would
    // otherwise be read as another hex digit.
    struct Case {
        std::string raw;
        std::optional<std::string> text;
    } names[] = {
        {"Caf\xc3\xa9 Ost", "Caf\xc3\xa9 Ost"},
        {"\xf0\x9f\x93\xb6 net", "\xf0\x9f\x93\xb6 net"},
        {std::string("a\x00" "b\n", 4), "a?b?"},
        {"\xff\xc3", "??"},          // not UTF-8, and a sequence cut at the end
        {"\xc0\xaf", "??"},          // an over-long slash
        {"\xed\xa0\x80", "???"},     // a surrogate
        {std::string(6, '\0'), std::nullopt},  // a hidden network's blank name
        {"", std::nullopt},
    };
    for (const auto& c : names) EXPECT_EQ(WirelessRules::ssidText(c.raw), c.text) << testing::PrintToString(c.raw);
}

TEST(MetricsWireless, DescribeFillsTheLinkAndKeepsTheSignalFilesFirst) {
    WirelessFacts f;
    f.ssid = "studio";
    f.bssid = std::string("\x10\x20\x30\x40\x50\x60", 6);
    f.mac = std::string("\x01\x02\x03\x04\x05\x06", 6);
    f.frequency = 5500;
    f.widthMHz = 80;
    f.signal = -58;
    f.noise = -95;
    f.bitrate = 8667;
    f.rateKind = WirelessRateKind::vht;
    f.elements = element(0, "studio") + rsn({2, 8}) + element(7, "FR ");
    f.privacy = true;

    Metrics::WiFiInfo info;
    info.mac = "aa:bb:cc:dd:ee:ff";  // the interface's own file wins over the link's copy
    info.rssi = -61;                 // as does the signal of /proc/net/wireless
    WirelessRules::describe(f, info);
    EXPECT_EQ(info.ssid, "studio");
    EXPECT_EQ(info.bssid, "10:20:30:40:50:60");
    EXPECT_EQ(info.mac, "aa:bb:cc:dd:ee:ff");
    EXPECT_EQ(info.channel, 100);
    EXPECT_EQ(info.band, "5 GHz");
    EXPECT_EQ(info.width, "80 MHz");
    EXPECT_EQ(info.rssi, -61);
    EXPECT_EQ(info.noise, -95);
    ASSERT_TRUE(info.txRate);
    // 8667 tenths of a Mbit/s become 866.7.
    EXPECT_DOUBLE_EQ(*info.txRate, 866.7);
    EXPECT_EQ(info.phy, "Wi-Fi 5 \u00b7 11ac");
    EXPECT_EQ(info.security, "WPA2/3");
    EXPECT_EQ(info.country, "FR");

    // Without the access point's elements nothing is claimed about its security (not "OPEN").
    WirelessFacts bare;
    bare.signal = -70;
    // A bitrate of zero counts as unknown, so no rate is shown instead of 0.
    bare.bitrate = 0;
    Metrics::WiFiInfo plain;
    WirelessRules::describe(bare, plain);
    EXPECT_EQ(plain.rssi, -70);
    EXPECT_EQ(plain.txRate, std::nullopt);
    EXPECT_EQ(plain.security, std::nullopt);
    EXPECT_EQ(plain.ssid, std::nullopt);
}

}  // namespace
}  // namespace vorn
