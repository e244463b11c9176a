/*
 * Translates a numeric weather code into a display symbol and a short capital word. The two
 * functions keep separate range tables, so a new code has to be entered in both.
 */
#include "VornCore/weather/Weather.h"

namespace vorn::Weather {

std::string glyph(int code) {
    if (code == 0) return "\u2600";
    if (code == 1 || code == 2) return "\u26C5";
    if (code == 3) return "\u2601";
    if (code == 45 || code == 48) return "\u224B";
    // Drizzle, rain and showers share one symbol; only the word tells them apart.
    if ((code >= 51 && code <= 67) || (code >= 80 && code <= 82)) return "\u2602";
    if ((code >= 71 && code <= 77) || code == 85 || code == 86) return "\u2744";
    if (code >= 95 && code <= 99) return "\u26A1";
    return "\u2022";
}

std::string word(int code) {
    if (code == 0) return "CLEAR";
    if (code == 1 || code == 2) return "PART CLOUD";
    if (code == 3) return "OVERCAST";
    if (code == 45 || code == 48) return "FOG";
    if (code >= 51 && code <= 57) return "DRIZZLE";
    if (code >= 61 && code <= 67) return "RAIN";
    if ((code >= 71 && code <= 77) || code == 85 || code == 86) return "SNOW";
    if (code >= 80 && code <= 82) return "SHOWERS";
    if (code >= 95 && code <= 99) return "THUNDER";
    // Codes outside the ranges, such as 4 or -1, get a dash.
    return "\u2014";
}

}  // namespace vorn::Weather
