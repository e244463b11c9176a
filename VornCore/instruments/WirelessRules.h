#pragma once
// What the kernel's wireless configuration interface says of one link, and how it reads as the
// Wi-Fi description the cards show: band and channel from the frequency, the width's name, the
// radio generation from how the last frame was sent, the security from the access point's
// information elements (the RSN and WPA elements, the privacy bit), the country from its country
// element. The elements come from the air: every length is checked against the bytes left.
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/metrics/Metrics.h"

namespace vorn {

// How the transmit rate was last sent: which 802.11 generation's coding it used.
enum class WirelessRateKind { legacy, ht, vht, he, eht };

struct WirelessFacts {
    std::string error;                   // why the link could not be read ("" when it could)
    std::optional<std::string> ssid;     // the network name's raw bytes
    std::optional<std::string> mac;      // this interface's hardware address, 6 raw bytes
    std::optional<std::string> bssid;    // the access point's address, 6 raw bytes
    std::optional<uint32_t> frequency;   // MHz of the operating channel
    std::optional<uint32_t> widthMHz;    // 20, 40, 80, 160, 320 (0 for widths without a name)
    std::optional<int> signal;           // dBm, from the station's record
    std::optional<int> noise;            // dBm of the channel in use
    std::optional<uint32_t> bitrate;     // transmit rate in units of 100 kb/s
    WirelessRateKind rateKind = WirelessRateKind::legacy;
    std::optional<std::string> elements; // the associated access point's information elements
    bool privacy = false;                // the access point's capability says frames are encrypted
};

namespace WirelessRules {

// "2.4 GHz", "5 GHz" or "6 GHz" for a frequency; nothing outside the three bands.
std::optional<std::string> band(uint32_t frequencyMHz);
// The channel number of a frequency in its band; nothing for a frequency outside them.
std::optional<int> channel(uint32_t frequencyMHz);
// "20 MHz" … "160 MHz"; nothing for other widths.
std::optional<std::string> width(uint32_t widthMHz);
// "802.11a/b/g" or "Wi-Fi 4 · 11n" … "Wi-Fi 6 · 11ax"; nothing for later generations.
std::optional<std::string> phy(WirelessRateKind kind, std::optional<uint32_t> bitrate, std::optional<uint32_t> frequencyMHz);
// "OPEN", "WEP", "WPA", "WPA2", "WPA2 ENT", "WPA3", "WPA3 ENT" or "WPA2/3"; nothing for a
// protection without one of these names (enhanced open, unknown key management).
std::optional<std::string> security(const std::string& elements, bool privacy);
// The two letters of the country element; nothing without one.
std::optional<std::string> country(const std::string& elements);
// Six raw bytes as "aa:bb:cc:dd:ee:ff"; nothing for another length.
std::optional<std::string> macText(const std::string& raw);
// A network name as text: valid UTF-8 kept, other bytes and control characters as "?"; nothing
// for an empty or all-zero name (hidden networks).
std::optional<std::string> ssidText(const std::string& raw);

// Fills a description's link fields from the facts (fields the facts lack stay as they were).
void describe(const WirelessFacts& facts, Metrics::WiFiInfo& info);

}  // namespace WirelessRules
}  // namespace vorn
