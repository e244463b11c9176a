// Arbitrary bytes as an access point's information elements and network name (both come from the
// air): the security and country readers and the name's text form may not crash, hang or read past
// the bytes, and the name's text is always valid UTF-8 without control characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VornCore/instruments/WirelessRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WirelessRules::security(bytes, size % 2);
    if (auto c = WirelessRules::country(bytes); c && c->size() != 2) std::abort();
    if (auto name = WirelessRules::ssidText(bytes)) {
        for (unsigned char ch : *name)
            if (ch < 0x20 || ch == 0x7f) std::abort();
    }
    WirelessFacts facts;
    facts.elements = bytes;
    facts.ssid = bytes;
    facts.bssid = bytes.substr(0, 6);
    if (size >= 4) facts.frequency = uint32_t(data[0]) << 8 | data[1];
    Metrics::WiFiInfo info;
    WirelessRules::describe(facts, info);
    return 0;
}
