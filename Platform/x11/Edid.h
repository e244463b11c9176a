#pragma once
// What a monitor says of itself in its EDID block (the RandR output property "EDID"): who made it,
// its product and serial numbers, the name and serial text of its descriptors. A monitor keeps these
// whatever port or dock it is plugged into, so they make its identity where the output's name does
// not. The block comes from the monitor through the driver (and any client may set the property):
// anything that is not a whole, well-formed base block gives nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vorn::x11 {

struct Edid {
    std::string maker;        // the three letters of the manufacturer's PNP id ("DEL", "SAM")
    uint16_t makerCode = 0;   // the same as its 16-bit code
    uint16_t product = 0;
    uint32_t serial = 0;      // 0 where the maker left it out
    std::string name;         // the monitor-name descriptor (0xFC), trimmed; empty: none
    std::string serialText;   // the serial-number descriptor (0xFF), trimmed; empty: none

    // The 128-byte base block (extensions after it are ignored): its fixed header and checksum must
    // hold, as every monitor's does; a bad block is none.
    static std::optional<Edid> parse(const uint8_t* bytes, size_t size);

    // A UUID in its standard text form that depends only on what the monitor says of itself, the
    // same on every run and every port: name-based (version 5) over the maker, product, serials and
    // name. Two monitors of one model without serials share it (the display keys tell them apart).
    std::string uuid() const;
};

// The vertical refresh rate of a display mode from its timings, in frames a second; none where the
// timings cannot give one.
std::optional<double> modeRefreshRate(uint32_t dotClock, uint16_t hTotal, uint16_t vTotal, bool doubleScan, bool interlace);

}  // namespace vorn::x11
