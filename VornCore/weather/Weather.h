#pragma once
// A weather reading as the chrome shows it, and the symbol of a WMO weather code.
#include <string>

namespace vorn::Weather {

struct Snapshot {
    double temp = 0;  // in the configured unit
    int code = 0;     // WMO weather code
};

// "☀", "⛅", "☁", "≋", "☂", "❄", "⚡", or "•" for a code without a symbol.
std::string glyph(int code);

}  // namespace vorn::Weather
