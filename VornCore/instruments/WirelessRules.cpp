/*
 * Turns the raw facts of a wireless link into the texts and numbers of a WiFiInfo. The path starts
 * in describe: the frequency gives channel and band, the rate kind gives the Wi-Fi generation with
 * bitrate and frequency as a fallback, and the element bytes give security and country. Those last
 * two each walk the bytes through elementsOf. An unrecognised frequency or width yields nothing.
 */
#include "VornCore/instruments/WirelessRules.h"

#include <set>
#include <vector>

namespace vorn::WirelessRules {

namespace {

// One information element: its id and its body.
struct Element {
    uint8_t id;
    // Points into the string given to elementsOf, so it is valid only while that string lives.
    std::string_view body;
};

// The elements in order; a length running past the end ends the walk (what came before stands).
std::vector<Element> elementsOf(const std::string& bytes) {
    std::vector<Element> out;
    size_t at = 0;
    // The position never passes the end, so this unsigned subtraction cannot wrap.
    while (bytes.size() - at >= 2) {
        const uint8_t id = uint8_t(bytes[at]);
        // Without the cast a signed char would turn a length above 127 into a huge size_t.
        const size_t len = uint8_t(bytes[at + 1]);
        at += 2;
        if (len > bytes.size() - at) break;
        out.push_back({id, std::string_view(bytes).substr(at, len)});
        at += len;
    }
    return out;
}

// Low byte first; the caller must have checked that both bytes are present.
uint16_t le16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }

// The key-management suite types of an RSN element (IEEE 802.11 OUI 00-0F-AC only). An element that
// ends before its list names none, which the standard reads as 802.1X.
std::set<int> rsnKeyManagement(std::string_view b) {
    size_t at = 2 + 4;  // version, group cipher
    if (b.size() < at + 2) return {1};
    const size_t pairwise = le16(b, at);
    at += 2;
    // Each suite takes four bytes. A count the remaining bytes cannot hold gives an empty set, not
    // the {1} of an element that ends early, so security sees no known type.
    if (pairwise > (b.size() - at) / 4) return {};
    at += 4 * pairwise;
    if (b.size() - at < 2) return {1};
    const size_t count = le16(b, at);
    at += 2;
    if (count > (b.size() - at) / 4) return {};
    std::set<int> out;
    for (size_t i = 0; i < count; ++i, at += 4)
        if (uint8_t(b[at]) == 0x00 && uint8_t(b[at + 1]) == 0x0f && uint8_t(b[at + 2]) == 0xac) out.insert(uint8_t(b[at + 3]));
    return out;
}

bool anyOf(const std::set<int>& have, std::initializer_list<int> wanted) {
    for (int w : wanted)
        if (have.count(w)) return true;
    return false;
}

}  // namespace

std::optional<std::string> band(uint32_t f) {
    if (f >= 2400 && f <= 2500) return "2.4 GHz";
    if (f >= 4900 && f < 5925) return "5 GHz";
    // 5925 lands here because the 5 GHz test stops just short of it.
    if (f >= 5925 && f <= 7125) return "6 GHz";
    return std::nullopt;
}

std::optional<int> channel(uint32_t f) {
    // Channel 14 is off the 5 MHz grid: the formula below would make it 15. For 2437 that formula
    // gives 30 / 5 = 6.
    if (f == 2484) return 14;
    if (f >= 2412 && f < 2484) return int(f - 2407) / 5;
    if (f >= 4910 && f <= 4980) return int(f - 4000) / 5;
    if (f > 5000 && f < 5925) return int(f - 5000) / 5;
    // This channel lies below the 5950 base of the next rule, so it has to be picked out first.
    if (f == 5935) return 2;
    if (f > 5950 && f <= 7125) return int(f - 5950) / 5;
    return std::nullopt;
}

std::optional<std::string> width(uint32_t mhz) {
    switch (mhz) {
    case 20: return "20 MHz";
    case 40: return "40 MHz";
    case 80: return "80 MHz";
    case 160: return "160 MHz";
    default: return std::nullopt;
    }
}

std::optional<std::string> phy(WirelessRateKind kind, std::optional<uint32_t> bitrate, std::optional<uint32_t> frequency) {
    switch (kind) {
    case WirelessRateKind::he: return "Wi-Fi 6 \u00b7 11ax";
    case WirelessRateKind::vht: return "Wi-Fi 5 \u00b7 11ac";
    case WirelessRateKind::ht: return "Wi-Fi 4 \u00b7 11n";
    case WirelessRateKind::eht: return std::nullopt;
    case WirelessRateKind::legacy: break;
    }
    if (!bitrate || !frequency) return std::nullopt;
    const auto b = band(*frequency);
    if (!b) return std::nullopt;
    if (*b != "2.4 GHz") return "802.11a";
    // 1, 2, 5.5 and 11 Mb/s are the only rates 802.11b knows.
    const uint32_t r = *bitrate;
    // The bitrate is in tenths of a megabit per second, so 55 means 5.5 and a rate of 54 arrives
    // as 540, giving 802.11g.
    return (r == 10 || r == 20 || r == 55 || r == 110) ? "802.11b" : "802.11g";
}

std::optional<std::string> security(const std::string& elements, bool privacy) {
    std::optional<std::set<int>> rsn;
    bool wpa = false;
    for (const auto& e : elementsOf(elements)) {
        // Only the first RSN element counts; later ones are ignored.
        if (e.id == 48 && !rsn) rsn = rsnKeyManagement(e.body);
        // Element 221 is open to any vendor, so its first four bytes must match the WPA
        // identifier, and the size is checked before they are read.
        if (e.id == 221 && e.body.size() >= 4 && uint8_t(e.body[0]) == 0x00 && uint8_t(e.body[1]) == 0x50 &&
            uint8_t(e.body[2]) == 0xf2 && uint8_t(e.body[3]) == 0x01)
            wpa = true;
    }
    if (rsn) {
        // The order of these tests decides mixed networks: types 2 and 8 together give WPA2/3,
        // while 1 and 2 give WPA2 ENT because the enterprise test precedes plain PSK.
        const bool sae = anyOf(*rsn, {8, 9, 24, 25}), psk = anyOf(*rsn, {2, 4, 6});
        if (sae && psk) return "WPA2/3";
        if (sae) return "WPA3";
        if (anyOf(*rsn, {11, 12, 13})) return "WPA3 ENT";
        if (anyOf(*rsn, {1, 3, 5})) return "WPA2 ENT";
        if (psk) return "WPA2";
        // An RSN element without a listed type must not fall through to WEP or OPEN; only a WPA
        // element beside it can still give an answer.
        if (!wpa) return std::nullopt;
    }
    if (wpa) return "WPA";
    return privacy ? "WEP" : "OPEN";
}

std::optional<std::string> country(const std::string& elements) {
    for (const auto& e : elementsOf(elements)) {
        // Elements too short for two letters are passed over, but the first long enough decides,
        // even when its letters are refused.
        if (e.id != 7 || e.body.size() < 2) continue;
        const char a = e.body[0], b = e.body[1];
        if (a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z') return std::string{a, b};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> macText(const std::string& raw) {
    if (raw.size() != 6) return std::nullopt;
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < 6; ++i) {
        if (i) out += ':';
        // The cast keeps a byte above 0x7F from becoming a negative index.
        out += hex[uint8_t(raw[i]) >> 4];
        out += hex[uint8_t(raw[i]) & 15];
    }
    return out;
}

std::optional<std::string> ssidText(const std::string& raw) {
    // An empty name is caught here as well as one made only of zero bytes.
    if (raw.find_first_not_of('\0') == std::string::npos) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        const uint8_t c = uint8_t(raw[i]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start a character,
        // such as a stray continuation byte.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Checked before the loop so that no continuation byte is read past the end.
        bool ok = n > 0 && n <= raw.size() - i;
        for (size_t k = 1; ok && k < n; ++k) ok = (uint8_t(raw[i + k]) & 0xc0) == 0x80;
        // Over-long forms and surrogates are not text either.
        if (ok && n == 2) ok = c >= 0xc2;
        if (ok && n == 3) {
            // ED A0 80 decodes to 0xD800, a surrogate, and is refused.
            const uint32_t cp = ((c & 15u) << 12) | ((uint8_t(raw[i + 1]) & 63u) << 6) | (uint8_t(raw[i + 2]) & 63u);
            ok = cp >= 0x800 && (cp < 0xd800 || cp > 0xdfff);
        }
        if (ok && n == 4) {
            const uint32_t cp = ((c & 7u) << 18) | ((uint8_t(raw[i + 1]) & 63u) << 12) | ((uint8_t(raw[i + 2]) & 63u) << 6) |
                                (uint8_t(raw[i + 3]) & 63u);
            ok = cp >= 0x10000 && cp <= 0x10ffff;
        }
        // Only one byte is replaced before decoding resumes, so a broken lead byte does not
        // swallow what follows: C3 41 becomes "?A".
        if (!ok || (n == 1 && (c < 0x20 || c == 0x7f))) {
            out += '?';
            ++i;
        } else {
            out.append(raw, i, n);
            i += n;
        }
    }
    return out;
}

// Values already in info are kept for mac, rssi and noise. The other fields are overwritten when
// their fact is present, and phy is overwritten on each call, even with nothing.
void describe(const WirelessFacts& facts, Metrics::WiFiInfo& info) {
    if (facts.ssid) info.ssid = ssidText(*facts.ssid);
    if (facts.bssid) info.bssid = macText(*facts.bssid);
    if (facts.mac && !info.mac) info.mac = macText(*facts.mac);
    if (facts.frequency) {
        info.channel = channel(*facts.frequency);
        info.band = band(*facts.frequency);
    }
    if (facts.widthMHz) info.width = width(*facts.widthMHz);
    // A signal of 0 is treated as no reading, as is a noise of 0 below.
    if (!info.rssi && facts.signal && *facts.signal != 0) info.rssi = facts.signal;
    if (!info.noise && facts.noise && *facts.noise != 0) info.noise = facts.noise;
    if (facts.bitrate && *facts.bitrate > 0) info.txRate = *facts.bitrate / 10.0;
    info.phy = phy(facts.rateKind, facts.bitrate, facts.frequency);
    // Without element bytes security stays as it was; calling it with an empty string would report
    // OPEN or WEP.
    if (facts.elements) {
        info.security = security(*facts.elements, facts.privacy);
        info.country = country(*facts.elements);
    }
}

}  // namespace vorn::WirelessRules
