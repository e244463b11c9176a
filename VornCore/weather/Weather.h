#pragma once
// A weather reading as the chrome shows it (the current temperature and WMO code, the place, the unit
// and up to five forecast days), and the symbol and word of a WMO weather code.
#include <string>
#include <vector>

namespace vorn::Weather {

struct Day {
    std::string label;  // "MON"…, or "—" when the date did not read
    int code = 0;
    double hi = 0;
    double lo = 0;
    int precip = 0;  // the day's highest chance of precipitation, percent
    bool operator==(const Day&) const = default;
};

struct Snapshot {
    double temp = 0;  // in the configured unit
    int code = 0;     // WMO weather code
    std::string place;  // upper case
    std::string unit;   // "°C" or "°F"
    std::vector<Day> days;
    double fetched = 0;  // run-loop clock seconds of the reading
};

// "☀", "⛅", "☁", "≋", "☂", "❄", "⚡", or "•" for a code without a symbol.
std::string glyph(int code);
// "CLEAR", "PART CLOUD", "OVERCAST", "FOG", "DRIZZLE", "RAIN", "SNOW", "SHOWERS", "THUNDER", else "—".
std::string word(int code);

}  // namespace vorn::Weather
