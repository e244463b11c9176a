/*
 * Converts between clock times and internet date-time text by its own calendar arithmetic, without
 * asking the system for a time zone. Writing shifts the time by the caller's offset, splits it
 * into a day number and seconds within the day, and formats both. Reading goes the other way
 * through one parser, internet, which checks fields before computing with them and subtracts the
 * offset to get back to UTC. strictDate and date differ only in the fractions they let through.
 */
#include "VornCore/ideas/IdeaStamps.h"

#include <cstdio>
#include <cstdlib>

namespace vorn::Ideas {
namespace {

using Clock = std::chrono::system_clock;

// Checks the bounds before reading and leaves out untouched on failure. Callers ask for two or
// four digits, so the sum cannot overflow an int.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// Days since 1970-01-01. Years are counted from March, which puts the leap day last, and grouped
// into eras of 400 years with 146097 days each. For 1970-01-01 the year becomes 1969, era 4, year
// 369 of the era and day 306 of the year: 584388 + 135080 - 719468 = 0.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
    long long year;
    unsigned month, day;
};

// The inverse of daysFromCivil. Day 0 becomes 719468, which is era 4 and day 135080 in it, then
// year 369 and day 306, month index 10 from March: 1 January, with the year raised by one to 1970.
Civil civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// The month must be 1 to 12, since it indexes the table; internet tests that range earlier in the
// same condition.
int daysInMonth(int y, int m) {
    static const int table[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return table[m - 1];
}

// Rounds down where plain division rounds towards zero. Second -1 belongs to day -1, not day 0.
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Local wall-clock seconds since 1970 at the given offset.
long long localSeconds(Clock::time_point time, int offset) {
    const long long secs =
        std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
    return secs + offset;
}

std::string dayText(long long localSecs) {
    const Civil c = civilFromDays(floorDiv(localSecs, 86400));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", c.year, c.month, c.day);
    return buf;
}

// An internet date-time; with `fraction` a point and one to three digits must follow the seconds.
std::optional<Clock::time_point> internet(std::string_view s, bool fraction) {
    int year, month, day, hour, minute, second;
    // Nineteen characters of date and time plus at least one for the zone. The length test comes
    // first, so the fixed positions below, and s[19] after them, can be read.
    if (s.size() < 20 || !digits(s, 0, 4, year) || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' ||
        !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    std::size_t i = 19;
    long long millis = 0;
    if (fraction) {
        if (s[i] != '.') return std::nullopt;
        ++i;
        int n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            millis = millis * 10 + (s[i] - '0');
            ++n;
            ++i;
        }
        if (n < 1 || n > 3) return std::nullopt;
        // Scales short fractions to milliseconds: ".5" becomes 500 and ".05" becomes 50.
        for (; n < 3; ++n) millis *= 10;
    }
    long long offset = 0;
    if (i < s.size() && s[i] == 'Z') {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh, om;
        if (i + 6 > s.size() || !digits(s, i + 1, 2, oh) || s[i + 3] != ':' || !digits(s, i + 4, 2, om) || oh > 23 ||
            om > 59)
            return std::nullopt;
        // Seconds east of UTC, taken off the local time below: 03:04:05+01:00 gives 3600 and so
        // 02:04:05 UTC.
        offset = (oh * 3600LL + om * 60LL) * (s[i] == '-' ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    const long long secs = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400LL +
                           hour * 3600LL + minute * 60LL + second - offset;
    // The clock holds about 292 years either side of 1970: a time beyond it is no time, never a wrapped one.
    const long long limit = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count() - 1;
    // The second taken off the limit leaves room for the milliseconds added in the conversion
    // below.
    if (secs > limit || secs < -limit) return std::nullopt;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(secs * 1000 + millis)));
}

}  // namespace

std::string day(Clock::time_point time, int utcOffsetSeconds) { return dayText(localSeconds(time, utcOffsetSeconds)); }

std::string stamp(Clock::time_point time, int utcOffsetSeconds) {
    const long long local = localSeconds(time, utcOffsetSeconds);
    // Rounding the day down keeps this within 0 to 86399 before 1970 too: a local time of -1 gives
    // 86399, printed as 23:59:59.
    const long long inDay = local - floorDiv(local, 86400) * 86400;
    char buf[48];
    std::snprintf(buf, sizeof buf, "T%02lld:%02lld:%02lld", inDay / 3600, inDay / 60 % 60, inDay % 60);
    std::string out = dayText(local) + buf;
    if (utcOffsetSeconds == 0) return out + "Z";
    const int a = std::abs(utcOffsetSeconds);
    // The sign is printed apart from the hours, because an offset of -1800 has zero hours and
    // would otherwise lose it; it comes out as -00:30.
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return out + buf;
}

std::string utcStamp(Clock::time_point time) { return stamp(time, 0); }

std::optional<Clock::time_point> strictDate(std::string_view text) { return internet(text, false); }

std::optional<Clock::time_point> date(std::string_view text) {
    if (auto t = internet(text, false)) return t;
    if (auto t = internet(text, true)) return t;
    // Fractions finer than milliseconds: keep the first three digits and try again.
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return std::nullopt;
    std::size_t end = point + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // With three digits or fewer the fraction was not what the parser refused, so cutting it would
    // not help.
    if (end - point - 1 <= 3) return std::nullopt;
    // Keeps the point and three digits, then puts the zone back: "05.123456Z" becomes "05.123Z".
    // The rest is dropped, not rounded.
    std::string cut(text.substr(0, point + 4));
    cut += text.substr(end);
    return internet(cut, true);
}

std::string age(std::string_view text, Clock::time_point now) {
    const auto then = date(text);
    if (!then) return "";
    using std::chrono::milliseconds;
    const long long secs = (std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count() -
                            std::chrono::duration_cast<milliseconds>(then->time_since_epoch()).count()) /
                           1000;
    // A stamp later than now gives a negative difference and also reads as "now". Each unit rounds
    // down: 60 seconds is 1m, 3599 is 59m, 3600 is 1h and 86400 is 1d.
    if (secs <= 59) return "now";
    if (secs <= 3599) return std::to_string(secs / 60) + "m";
    if (secs > 86399) return std::to_string(secs / 86400) + "d";
    return std::to_string(secs / 3600) + "h";
}

}  // namespace vorn::Ideas
